/*
 * Stands in for an online game service on the local machine: sign-in, a best score per leaderboard
 * and achievement progress, held in maps and drawn as screens over the game. The profile is read
 * once at construction, and a report that beats the stored value rewrites the whole text file.
 * Callers get no result from inside their call: sign-in parks its status in `answer_`, reports
 * hand their callback to `Later`, and `Pump` delivers what is waiting, so it has to run regularly.
 * Reports and the two list screens do their work only once `signedIn_` is set.
 */
#include "platform/sim/SimGameService.h"
#include "platform/sim/HouseAd.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/sim/Overlay.h"

namespace {
// `Load` compares the whole first line with this text, so changing it makes every existing profile
// count as unreadable.
constexpr const char* kHeader = "velmora-game-service 1";
constexpr size_t kMaxFile = 1u << 20;

// Ids go into the profile file one per line: letters, digits, '_' and '-' only.
bool PlainId(const std::string& id) {
    // `Load` splits lines at whitespace, so an id with a space or line break would come back as
    // different fields. The empty id is refused too, which also makes `Load` skip blank lines.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void Log(System::Level level, const std::string& m) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(level, "game service: " + m);
}

// Puts a comma wherever the digits still to come are a multiple of three: 1234567 gets one before
// index 1 (six left) and index 4 (three left), giving 1,234,567. The sign is added last, so it
// never counts as a digit.
std::string Grouped(int64_t v) {
    // The magnitude unsigned: the lowest score has no positive twin.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(magnitude), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (v < 0 ? "-" : "") + out;
}

// The date is the UTC day, which near midnight can differ from the player's local one. 86400 gives
// 1970-01-02.
std::string Day(int64_t unix) {
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The screens in the game's colours: deep violet panels, gold titles, light text.
const Color kDim(0, 0, 0, 0.6f);
const Color kPanel(0.17f, 0.08f, 0.25f, 0.97f);
const Color kRow(0.28f, 0.15f, 0.38f, 1);
const Color kGold(1, 0.84f, 0.35f, 1);
const Color kText(0.95f, 0.85f, 0.95f, 1);
const Color kMuted(0.62f, 0.55f, 0.66f, 1);

// A new object of `size` at `pos` on `parent`: what every box and label starts as.
SceneObject* Placed(SceneObject* parent, const std::string& name, Vec2 size, Vec3 pos) {
    SceneObject* o = CurrentPlatform().scene->Create(name);
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
    o->SetSize(size);
    return o;
}

// With no sprite name, or no resources to load it from, the box is an image with only its colour.
SceneObject* Box(SceneObject* parent, const std::string& name, Vec2 size, Vec3 pos, Color color,
                 const std::string& sprite = "") {
    SceneObject* o = Placed(parent, name, size, pos);
    Image* img = o->Add<Image>();
    if (!sprite.empty() && CurrentPlatform().resources) {
        img->SetSprite(CurrentPlatform().resources->LoadSprite(sprite));
        img->SetType(Image::Type::Sliced);
    }
    img->SetColor(color);
    return o;
}

SceneObject* Label(SceneObject* parent, const std::string& name, const std::string& text, int size, Color color,
                   Vec2 box, Vec3 pos, Align anchor = Align::MiddleCenter) {
    SceneObject* o = Placed(parent, name, box, pos);
    Text* t = o->Add<Text>();
    if (CurrentPlatform().resources) t->SetFont(CurrentPlatform().resources->LoadFont(houseads::look().font));
    t->SetText(text);
    t->SetFontSize(size);
    t->SetBestFitMax(size);
    t->SetBestFit(true);
    t->SetColor(color);
    t->SetAlignment(anchor);
    // A caption lies on top of its button, so it must not take the press meant for the button's
    // face.
    t->hitTarget = false;
    return o;
}

SceneObject* ButtonBox(SceneObject* parent, const std::string& name, const std::string& caption, Vec3 pos,
                       std::function<void()> click) {
    SceneObject* o = Box(parent, name, Vec2(300, 80), pos, Color(1, 1, 1, 1), houseads::look().serviceButton);
    Button* b = o->Add<Button>();
    // The face is the image that `Box` has just added, so the button relies on `Box` having run
    // first.
    b->face = o->Get<Image>();
    b->face->touchSize = Vec2(TouchMinimum(), TouchMinimum());
    b->AddListener(std::move(click));
    SceneObject* l = Label(o, name + " Label", caption, 38, Color(1, 1, 1, 1), Vec2(280, 70), Vec3(0, 0, 0));
    Outline* out = l->Add<Outline>();
    out->color = Color(0, 0, 0, 0.7f);
    return o;
}
}  // namespace

SimGameService::SimGameService(Catalogue catalogue, std::string file, const SimSettings& settings)
    : catalogue_(std::move(catalogue)), file_(std::move(file)), settings_(settings) {
    Load();
}

void SimGameService::Load() {
    if (file_.empty()) return;
    std::string text;
    if (!files::ReadFile(file_, text, kMaxFile)) return;  // none yet
    std::istringstream in(text);
    std::string line;
    // The match is exact, so an empty file is treated as unreadable too. The service then starts
    // with an empty profile, and the next `Save` writes a new file under the usual name.
    if (!std::getline(in, line) || line != kHeader) {
        // Kept aside, not overwritten: whatever it holds may still be recovered by hand.
        loadError_ = "unreadable profile file";
        std::rename(file_.c_str(), (file_ + ".unreadable").c_str());
        Log(System::Level::Warning, loadError_ + " " + file_ + ", kept as .unreadable");
        return;
    }
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind, id;
        ls >> kind >> id;
        if (!PlainId(id)) continue;
        if (kind == "score") {
            long long v;
            // If an id appears twice, the higher score wins. Starting from INT64_MIN rather than 0
            // keeps a negative score: a lone -5 loads as -5. The right side is evaluated before
            // `best_[id]` creates the entry, so `count` still sees a new id as absent.
            if (ls >> v) best_[id] = std::max<int64_t>(best_.count(id) ? best_[id] : INT64_MIN, v);
        } else if (kind == "achievement") {
            double progress;
            long long at;
            if (!(ls >> progress >> at) || !std::isfinite(progress)) continue;
            Achievement& a = achievements_[id];
            a.progress = std::clamp(progress, 0.0, 1.0);
            // Progress decides whether it is unlocked, not the stored time: 0.5 with a time loads
            // as locked, while 1 with time 0 gets time 1, because 0 means locked throughout this
            // class.
            a.unlockedAt = a.progress >= 1 ? std::max<int64_t>(at, 1) : 0;
            // The unlock order is not a field in the file. It is the order of the lines, which
            // `Save` keeps, so counting up while reading restores it.
            if (a.unlockedAt) a.order = ++unlockCount_;
        }
    }
}

void SimGameService::Save() {
    if (file_.empty()) return;
    std::ostringstream o;
    o << kHeader << "\n";
    for (auto& [id, v] : best_) o << "score " << id << " " << v << "\n";
    std::vector<std::pair<int, std::string>> order;
    // Unlocked entries sort by the order they were earned and locked ones share a huge key that
    // puts them last, by id. With b unlocked first, a second and c still locked, the lines come
    // out as b, a, c.
    for (auto& [id, a] : achievements_) order.push_back({a.unlockedAt ? a.order : 1 << 30, id});
    std::sort(order.begin(), order.end());
    for (auto& [n, id] : order) {
        const Achievement& a = achievements_[id];
        o << "achievement " << id << " " << a.progress << " " << a.unlockedAt << "\n";
    }
    std::string why;
    // A failed write is only logged. The maps keep the new values, and since each save writes
    // everything, the next one tries them again.
    if (!files::WriteFileReplace(file_, o.str(), &why)) Log(System::Level::Error, "cannot save " + file_ + ": " + why);
}

// `signedIn_` changes here at once, before the callback hears of it. There is one slot, so a
// second answer before the next `Pump` replaces the first.
void SimGameService::AnswerSignIn(SignInStatus s) {
    if (s == SignInStatus::Success) signedIn_ = true;
    answer_ = s;  // goes to whichever callback is pending at the next Pump
}

void SimGameService::SignIn(bool silent, SignInCallback done) {
    pending_ = std::move(done);  // a newer sign-in drops the older callback
    // A silent sign-in never opens a screen; the settings alone choose its outcome.
    if (silent) {
        switch (settings_.serviceSignIn) {
            case SimSettings::SignIn::Ok: AnswerSignIn(SignInStatus::Success); break;
            case SimSettings::SignIn::Cancel: AnswerSignIn(SignInStatus::Canceled); break;
            case SimSettings::SignIn::Fail: AnswerSignIn(SignInStatus::Failed); break;
        }
        return;
    }
    if (signedIn_) {
        AnswerSignIn(SignInStatus::Success);
        return;
    }
    // Without a scene the prompt cannot be drawn, so the caller gets an answer instead of waiting
    // for a button press.
    if (!CurrentPlatform().scene) {
        AnswerSignIn(SignInStatus::NotAvailable);
        return;
    }
    SceneObject* panel = OpenScreen("signin", houseads::look().words.signInTitle);
    if (!panel) return;
    Label(panel, "Service Message", catalogue_.signInMessage, 32, kText, Vec2(480, 160), Vec3(0, 40, 0));
    // Only the `Fail` setting matters here. With `Cancel` set, a silent sign-in is canceled but
    // pressing this button still succeeds, since the player cancels with the other button.
    ButtonBox(panel, "Service Sign In Button", houseads::look().words.signIn, Vec3(0, -110, 0), [this] {
        CloseScreens();
        AnswerSignIn(settings_.serviceSignIn == SimSettings::SignIn::Fail ? SignInStatus::Failed
                                                                          : SignInStatus::Success);
    });
    ButtonBox(panel, "Service Cancel Button", houseads::look().words.cancel, Vec3(0, -210, 0), [this] {
        CloseScreens();
        AnswerSignIn(SignInStatus::Canceled);
    });
}

// `done` hears whether the report was accepted, not whether it was a new best. With 500 stored,
// 300 answers true and changes nothing, while 700 is stored and saved. The `count` test lets a
// first score in even when it is zero or negative.
void SimGameService::ReportScore(int64_t score, const std::string& leaderboardId, ResultCallback done) {
    bool ok = signedIn_ && PlainId(leaderboardId);
    if (ok && (!best_.count(leaderboardId) || score > best_[leaderboardId])) {
        best_[leaderboardId] = score;
        Save();
    }
    if (done) Later([done, ok] { done(ok); });
}

// Progress is a fraction that only grows: 1.5 is clamped to 1 and unlocks, and a value at or below
// the stored one is accepted without a save. Once unlocked, an achievement keeps its first time
// and order. NaN and infinity are refused.
void SimGameService::ReportProgress(const std::string& achievementId, double progress, ResultCallback done) {
    bool ok = signedIn_ && PlainId(achievementId) && std::isfinite(progress);
    if (ok) {
        Achievement& a = achievements_[achievementId];
        const double p = std::clamp(progress, 0.0, 1.0);
        if (!a.unlockedAt && p > a.progress) {
            a.progress = p;
            if (p >= 1) {
                a.unlockedAt = CurrentPlatform().clock ? static_cast<int64_t>(UtcNow().ToUnixSeconds()) : 1;
                // A clock set at or before 1970 must not yield 0 or less, as 0 would read as still
                // locked.
                if (a.unlockedAt <= 0) a.unlockedAt = 1;
                a.order = ++unlockCount_;
            }
            Save();
        }
    }
    if (done) Later([done, ok] { done(ok); });
}

// An unknown id gives 0, the same as a real score of 0. `ShowLeaderboard` therefore checks `best_`
// itself to tell them apart.
int64_t SimGameService::Best(const std::string& id) const {
    auto it = best_.find(id);
    return it == best_.end() ? 0 : it->second;
}

// Returns 0 both for an id never reported and for one still in progress.
int64_t SimGameService::UnlockedAt(const std::string& id) const {
    auto it = achievements_.find(id);
    return it == achievements_.end() ? 0 : it->second.unlockedAt;
}

GameService::Profile SimGameService::LocalProfile() const {
    Profile p;
    p.signedIn = signedIn_;
    p.best = Best(catalogue_.leaderboardId);
    std::vector<std::pair<int, std::string>> order;
    for (auto& [id, a] : achievements_)
        if (a.unlockedAt) order.push_back({a.order, id});
    // The map is ordered by id, so sorting on the stored order is what lists achievements as they
    // were earned.
    std::sort(order.begin(), order.end());
    for (auto& [n, id] : order) p.unlocked.push_back(id);
    return p;
}

void SimGameService::CloseScreens() {
    if (!CurrentPlatform().scene) return;
    SceneObject* layer = overlay::Layer(*CurrentPlatform().scene);
    for (size_t i = 0; i < layer->childCount(); ++i) {
        SceneObject* c = layer->child(i);
        // Only these names are closed; other children of the shared layer stay. A new kind passed
        // to `OpenScreen` has to be added here, or its screen will not close.
        if (c->name() == "signin" || c->name() == "leaderboard" || c->name() == "achievements") c->Destroy();
    }
}

// Returns the panel for the caller to fill, or null without a scene. Earlier service screens are
// closed first, so a new one replaces them instead of stacking.
SceneObject* SimGameService::OpenScreen(const std::string& kind, const std::string& title) {
    Scene* scene = CurrentPlatform().scene;
    if (!scene) return nullptr;
    CloseScreens();
    SceneObject* root = overlay::Open(*scene, kind);
    const Vec2 full = root->size();
    Image* dim = root->Add<Image>();  // takes every press meant for the game below
    dim->SetColor(kDim);
    const bool prompt = kind == "signin";
    // The lists shrink with the view: 720 by 1280 gives the full 600 by 1000, and 500 by 900 gives
    // 480 by 760.
    const Vec2 size = prompt ? Vec2(560, 560) : Vec2(std::min(600.0f, full.x - 20), std::min(1000.0f, full.y - 140));
    SceneObject* panel = Box(root, "Service Panel", size, Vec3(0, 0, 0), kPanel, houseads::look().panel);
    // The sprite goes back to white because the violet comes from the tint box laid over it, 12
    // units in from each edge so that the rim stays visible.
    panel->Get<Image>()->SetColor(Color(1, 1, 1, 1));
    Box(panel, "Service Panel Tint", size - Vec2(24, 24), Vec3(0, 0, 0), kPanel);
    Label(panel, "Service Title", title, 52, kGold, Vec2(size.x - 60, 80), Vec3(0, size.y * 0.5f - 70, 0));
    Label(panel, "Service Name", houseads::look().serviceName, 22, kMuted, Vec2(size.x - 60, 30),
          Vec3(0, size.y * 0.5f - 120, 0));
    return panel;
}

void SimGameService::ShowLeaderboard(const std::string& leaderboardId) {
    if (!signedIn_) return;
    SceneObject* panel = OpenScreen("leaderboard", houseads::look().words.leaderboardTitle);
    if (!panel) return;
    const Vec2 size = panel->size();
    const float top = size.y * 0.5f - 190;
    Label(panel, "Leaderboard Name", catalogue_.leaderboardTitle, 34, kText, Vec2(size.x - 60, 50), Vec3(0, top, 0));
    SceneObject* row = Box(panel, "Leaderboard Row", Vec2(size.x - 60, 110), Vec3(0, top - 110, 0), kRow);
    const float rw = size.x - 60;
    const bool any = best_.count(leaderboardId) > 0;
    // The local player is the only entry, so the rank is 1 as soon as a score exists.
    Label(row, "Leaderboard Rank", any ? "1" : "-", 40, kGold, Vec2(70, 80), Vec3(-rw * 0.5f + 50, 0, 0));
    Label(row, "Leaderboard Player", houseads::look().words.you, 36, kText, Vec2(200, 80), Vec3(-rw * 0.5f + 200, 0, 0),
          Align::MiddleLeft);
    Label(row, "Leaderboard Score", Grouped(Best(leaderboardId)), 40, kGold, Vec2(260, 80), Vec3(rw * 0.5f - 150, 0, 0),
          Align::MiddleRight);
    Label(panel, "Leaderboard Note", any ? catalogue_.scoreNote : catalogue_.noScoreNote, 26, kMuted,
          Vec2(size.x - 60, 40), Vec3(0, top - 200, 0));
    ButtonBox(panel, "Service Close Button", houseads::look().words.close, Vec3(0, -size.y * 0.5f + 80, 0),
              [this] { CloseScreens(); });
}

void SimGameService::ShowAchievements() {
    if (!signedIn_) return;
    SceneObject* panel = OpenScreen("achievements", houseads::look().words.achievementsTitle);
    if (!panel) return;
    const Vec2 size = panel->size();
    const float rw = size.x - 60;
    // Shares the height left after 420 units for the title, count and button. On a 1000-high panel
    // five rows get 116 each, while four would get 145 and are capped at 120. The lower bound of 1
    // avoids dividing by zero for an empty catalogue.
    const float rowH = std::min(120.0f, (size.y - 420) /
                                            std::max<float>(1, static_cast<float>(catalogue_.achievements.size())));
    // This is the centre of the first row: 500 - 170 - 58 = 272 for 116-high rows on a 1000-high
    // panel.
    float y = size.y * 0.5f - 170 - rowH * 0.5f;
    int unlocked = 0;
    for (size_t i = 0; i < catalogue_.achievements.size(); ++i, y -= rowH) {
        const auto& [id, name] = catalogue_.achievements[i];
        const int64_t at = UnlockedAt(id);
        // Counts catalogue entries only, so an unlocked id that the catalogue lacks does not push
        // the count past the total.
        if (at) ++unlocked;
        const std::string n = std::to_string(i);
        SceneObject* row = Box(panel, "Achievement Row " + n, Vec2(rw, rowH - 12), Vec3(0, y, 0),
                               at ? kRow : Color(0.2f, 0.13f, 0.26f, 1));
        Box(row, "Achievement Mark " + n, Vec2(56, 56), Vec3(-rw * 0.5f + 50, 0, 0),
            at ? kGold : Color(0.35f, 0.3f, 0.38f, 1));
        // The name on its own line, whether and when it was unlocked below it.
        const float textW = rw - 130, textX = -rw * 0.5f + 95 + textW * 0.5f;
        Label(row, "Achievement Name " + n, name, 32, at ? kText : kMuted, Vec2(textW, 46), Vec3(textX, 18, 0),
              Align::MiddleLeft);
        Label(row, "Achievement State " + n,
              at ? houseads::Filled(houseads::look().words.unlockedOn, Day(at)) : houseads::look().words.locked, 24,
              at ? kGold : kMuted, Vec2(textW, 34), Vec3(textX, -24, 0), Align::MiddleLeft);
    }
    Label(panel, "Achievements Count",
          houseads::Filled(houseads::look().words.unlockedCount, std::to_string(unlocked),
                           std::to_string(catalogue_.achievements.size())),
          28, kMuted, Vec2(rw, 40), Vec3(0, -size.y * 0.5f + 160, 0));
    ButtonBox(panel, "Service Close Button", houseads::look().words.close, Vec3(0, -size.y * 0.5f + 80, 0),
              [this] { CloseScreens(); });
}

void SimGameService::Pump() {
    if (answer_) {
        const SignInStatus s = *answer_;
        // Both the answer and the callback are taken out before the call, because the callback may
        // start another sign-in. Clearing them afterwards would wipe the new request.
        answer_.reset();
        SignInCallback cb = std::move(pending_);
        pending_ = nullptr;
        if (cb) cb(s);
    }
    if (queue_.empty()) return;
    // Running from a local copy lets a callback queue more work without disturbing this loop; that
    // work waits for the next `Pump`.
    auto now = std::move(queue_);
    // A moved-from container has no guaranteed contents, so it is emptied explicitly before
    // callbacks can add to it.
    queue_.clear();
    for (auto& f : now) f();
}
