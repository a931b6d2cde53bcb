/*
 * Talks to the platform's game service, opens outside links and runs the promotional picture
 * popup. Scores and achievements go out after a win or a successful sign-in. For a banner,
 * WWWBannerInfo asks the server for a picture address and a link, then shows the cached picture or
 * starts WWWBannerImage to download one. Both paths end in ShowBanner, and isBanner keeps a second
 * popup from opening while one is up. Platform services may be absent, so they are tested for null
 * before direct use.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/GameServiceIds.h"
#include "Scripts/Logger.h"
#include "Scripts/Translation.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/GameService.h"
#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/System.h"

// The game service, the review link and the cross-promotion banner.

namespace {
// A cached picture is never larger than this (a 4096 x 4096 PNG of noise stays below it).
constexpr size_t kMaxCachedBytes = 80u << 20;

// Unlike LOG_INFO, this does not depend on ENABLE_LOG; the message is dropped only when there is
// no system object.
void Warn(const std::string& message) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Warning, message);
}
}  // namespace

// ---- game service ----

void Game::OnSignInResult(SignInStatus status) {
    if (status != SignInStatus::Success) return;
    GameService* gs = CurrentPlatform().gameService;
    if (!gs) return;
    // The score sent is the running total, not a difference, so wins made while signed out are
    // included.
    gs->ReportScore(player.totalWins(), GameServiceIds::leaderboard_total_wins, [](bool) {});
    player.MarkSignedIn();
}

void Game::SignInSilently() {
    if (GameService* gs = CurrentPlatform().gameService)
        gs->SignIn(true, [this](SignInStatus s) { OnSignInResult(s); });
}

bool Game::IsSignedIn() const { return CurrentPlatform().gameService && CurrentPlatform().gameService->IsSignedIn(); }

void Game::OnLeaderBoard() {
    PlaySound(buttonSound, 1, 0);
    GameService* gs = CurrentPlatform().gameService;
    if (!gs) return;
    if (gs->IsSignedIn()) {
        gs->ShowLeaderboard(GameServiceIds::leaderboard_total_wins);
        return;
    }
    // Opening the board waits for the sign-in. OnSignInResult runs first so the score is submitted
    // before the board opens; a failed or cancelled sign-in opens nothing.
    gs->SignIn(false, [this, gs](SignInStatus s) {
        OnSignInResult(s);  // the wins so far count, as after the silent sign-in
        if (s == SignInStatus::Success) gs->ShowLeaderboard(GameServiceIds::leaderboard_total_wins);
    });
}

void Game::OnAchievement() {
    PlaySound(buttonSound, 1, 0);
    GameService* gs = CurrentPlatform().gameService;
    if (!gs) return;
    if (gs->IsSignedIn()) {
        gs->ShowAchievements();
        return;
    }
    gs->SignIn(false, [this, gs](SignInStatus s) {
        OnSignInResult(s);  // the wins so far count, as after the silent sign-in
        if (s == SignInStatus::Success) gs->ShowAchievements();
    });
}

void Game::ReportWin(int64_t total) {
    GameService* gs = CurrentPlatform().gameService;
    if (!gs) return;
    gs->ReportScore(total, GameServiceIds::leaderboard_total_wins, [](bool) {});
    for (int p = 0; p < spin.kinds.size(); ++p) {
        const int32_t kind = spin.kinds[p];
        // Kinds count from 1 and the ids from 0, so kind 3 completes achievementID[2]. The lower
        // bound must be tested before the cast, since kind 0 would wrap to a huge index.
        if (kind >= 1 && kind <= static_cast<int32_t>(achievementID.size()))
            gs->ReportProgress(achievementID[static_cast<size_t>(kind - 1)], 1.0, [](bool) {});
    }
}

// ---- links ----

void Game::OnReview() {
    PlaySound(buttonSound, 1, 0);
    if (CurrentPlatform().system) CurrentPlatform().system->OpenUri(REVIEW_URL);
}

std::string Game::Language() const {
    return tr::CodeOf(CurrentPlatform().system ? CurrentPlatform().system->Language() : "");
}

// ---- cross-promotion ----

std::optional<std::string> Game::BannerFileName(const std::string& imageUrl) {
    // Keeps what follows the last slash: "a/b/cat.png" gives "cat.png", and an address ending in a
    // slash gives an empty name, which is refused below. The set of forbidden characters is built
    // with an explicit length of 3, because otherwise its zero byte would end the string and go
    // unchecked.
    size_t slash = imageUrl.rfind('/');
    std::string name = slash == std::string::npos ? imageUrl : imageUrl.substr(slash + 1);
    // The name comes from the server: it must stay a plain name inside the cache directory.
    if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    return name;
}

bool Game::BannerIsPng(const std::string& fileName) {
    // Compares the last three characters without looking for a dot, in ASCII lower case, so
    // "Cat.PNG" is a PNG. Every other name is re-encoded as JPEG by WWWBannerImage.
    if (fileName.size() < 3) return false;
    std::string ext = fileName.substr(fileName.size() - 3);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "png";
}

std::string Game::BannerCacheDir() const { return CurrentPlatform().system ? CurrentPlatform().system->cacheDir : ""; }

void Game::NoOtherGames() {
    if (!isBanner) ShowAlert(Tr("More Games"), Tr("No other games right now."), Tr("OK"));
}

// When asked is true, a failure ends in the NoOtherGames message; otherwise it ends without a
// dialog.
Task Game::WWWBannerInfo(bool asked) {
    if (crossUrl.empty()) {  // no cross-promotion server
        if (asked) NoOtherGames();
        co_return;
    }
    const bool iphone = CurrentPlatform().system && CurrentPlatform().system->IsIPhone();
    // The parameters are appended with '&', so crossUrl must already carry a query. Whatever is
    // not an iPhone is sent as "android", also when there is no system object.
    const std::string url = crossUrl + "&platform=" + (iphone ? "ios" : "android") + "&lang=" + Language();
    HttpRequest request(CurrentPlatform().http, url);
    // r refers into request, which lives in the coroutine's frame and so stays valid across later
    // waits.
    const HttpResponse& r = co_await request;
    if (!r.ok) {
        LOG_INFO("cross-promotion: " + r.error);
        if (asked) NoOtherGames();
        co_return;
    }
    // Splits the reply at each bar: "x.png|market:y" gives the picture address and the link. An
    // empty reply still yields one empty field, which the test below turns away; fields after the
    // second are ignored.
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        size_t bar = r.body.find('|', start);
        fields.push_back(r.body.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (fields.size() < 2 || fields[0].empty()) {
        if (asked) NoOtherGames();
        co_return;
    }
    const std::string imageUrl = fields[0], link = fields[1];
    auto name = BannerFileName(imageUrl);
    const std::string dir = BannerCacheDir();
    // Without a cache directory the banner stops here, before a picture is downloaded.
    if (!name || dir.empty()) {
        Warn("cross-promotion: refused the picture name of " + imageUrl);
        if (asked) NoOtherGames();
        co_return;
    }
    const std::string path = files::Join(dir, *name);
    std::string bytes;
    if (files::ReadFile(path, bytes, kMaxCachedBytes)) {
        // A big picture takes frames to decode.
        picture::Job decoding(std::move(bytes), path, picture::Recode::None, 75, "", BannerFit());
        co_await decoding;
        if (auto picture = decoding.sprite()) {
            // isBanner is read after the wait, since another banner may have opened while this
            // picture was decoding.
            if (!isBanner) ShowBanner(picture, link);
            co_return;
        }
        // A cached file that no longer decodes is fetched again rather than shown as garbage.
        Warn("cross-promotion: the cached " + *name + " is unreadable (" + decoding.why() + "); fetching it again");
        files::RemoveFile(path);
    }
    StartTask(WWWBannerImage(imageUrl, link, asked));
}

// The strings are taken by value so that the coroutine's frame owns them; the caller's locals are
// gone while this one still waits for the download.
Task Game::WWWBannerImage(std::string imageUrl, std::string bannerLink, bool asked) {
    HttpRequest request(CurrentPlatform().http, imageUrl);
    const HttpResponse& r = co_await request;
    if (!r.ok) {
        LOG_INFO("cross-promotion picture: " + r.error);
        if (asked) NoOtherGames();
        co_return;
    }
    auto name = BannerFileName(imageUrl);
    const std::string dir = BannerCacheDir();
    if (!name || dir.empty()) co_return;
    bool png = BannerIsPng(*name);
    const std::string path = files::Join(dir, *name);
    // Decoded, re-encoded and written to the cache off the frame loop.
    picture::Job decoding(r.body, "", png ? picture::Recode::Png : picture::Recode::Jpeg, 75, path, BannerFit());
    co_await decoding;
    auto picture = decoding.sprite();
    if (!picture) {
        Warn("cross-promotion picture refused: " + decoding.why());
        if (asked) NoOtherGames();
        co_return;
    }
    // The job was given no path for the sprite, so it is set here; ShowBanner copies it to
    // bannerPicturePath.
    picture->path = path;
    // A failed cache write only logs a warning. The decoded picture is still shown, and the next
    // run has to download it again.
    if (!decoding.encoded().empty() && !decoding.cached())
        Warn("cross-promotion: cannot cache " + path + ": " + decoding.cacheWhy());
    if (!isBanner) ShowBanner(picture, bannerLink);
}

void Game::OpenBannerLink(const std::string& link) {
    // The link comes from the server, so only web addresses and the Android store's market scheme
    // are opened.
    const std::string scheme = uri::Scheme(link);
    if (scheme != "https" && scheme != "http" && scheme != "market") {
        Warn("cross-promotion: refused to open a link of scheme '" + scheme + "'");
        return;
    }
    if (CurrentPlatform().system) CurrentPlatform().system->OpenUri(link);
}

// Offsets are divided by s because the picture's scale multiplies them again. With w 400, h 300
// and s 0.5, close sits at (180, 130), 20 picture units in from the corner, which is 10 on screen.
Game::BannerControls Game::BannerControlsAt(float w, float h, float s, int32_t pixelHeight) {
    BannerControls c;
    // 10 units in from the picture's top right corner on screen, in the picture's own units.
    c.close = Vec3(w * 0.5f - 10 / s, h * 0.5f - 10 / s, 0);
    // Download sits 80 units above the picture's bottom edge; a picture too low on screen to hold
    // it clear of the close button has it just below instead.
    const float shownHeight = s * h;
    // At s 1 and a height of 400, Download's centre is at -200 + 80 = -120. A 300 high picture at
    // s 0.5 shows only 150, so the centre goes to -150 - 100 = -250, 50 screen units below the
    // edge; the button is 80 high, leaving a gap of 10.
    if (shownHeight >= 200) c.download = Vec3(0, static_cast<float>(-(pixelHeight / 2)) + 80 / s, 0);
    else c.download = Vec3(0, -h * 0.5f - 50 / s, 0);
    return c;
}

picture::Fit Game::BannerFit() const {
    // ShowBanner's box (its width a tenth narrower than the screen's) in the screen's pixels.
    const ScreenInfo& screen = CurrentPlatform().screen;
    // Pixels per layout unit, or 1 when the layout has no height yet, to avoid dividing by zero.
    // With 2 pixels per unit and a width of 640, the box is floor(640 / 1.1 * 2) = 1163 pixels
    // wide.
    const float perUnit = WIN_SIZE.y > 0 ? static_cast<float>(screen.height) / WIN_SIZE.y : 1;
    return {static_cast<int>(std::floor(WIN_SIZE.x / 1.1f * perUnit)),
            static_cast<int>(std::floor(BannerBoxHeight() * perUnit))};
}

void Game::ShowBanner(std::shared_ptr<Sprite> texture, const std::string& bannerLink) {
    if (isBanner || !texture) return;
    // Set before anything is built; the close handler is what clears it and lets the next banner
    // open.
    isBanner = true;
    bannerPicturePath = texture->path;
    const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
    const float H = BannerBoxHeight();
    float s = 1;
    // Pictures are only ever shrunk, by the tighter of the two limits. For a 1280 x 500 picture, a
    // 640 wide screen and H 800, the ratios are 2.2 and 0.625, so s is 1 / 2.2 and the picture
    // shows about 582 wide.
    if (w * 1.1f > WIN_SIZE.x || h > H) s = 1 / std::max(w * 1.1f / WIN_SIZE.x, h / H);

    SceneObject* popup = CreateImage("Banner Popup", "", WIN_SIZE, Color(0, 0, 0, 0.3f), Image::Type::Sliced);
    popup->AttachTo(bannerView, Keep::Local);
    popup->SetLocalPosition(Vec3(0, 0, 0));
    Ref<SceneObject> popupRef(popup);
    auto close = [this, popupRef] {
        if (popupRef) popupRef->Destroy();
        isBanner = false;
    };
    // Shared by the picture and the Download button. close runs last because it destroys the popup
    // the tapped button belongs to; the popup also goes when the link was refused.
    auto open = [this, bannerLink, close] {
        PlaySound(buttonSound, 1, 0);
        OpenBannerLink(bannerLink);
        close();
    };
    SceneObject* banner = CreateButton("Banner", texture, Vec2(0, 0), open);
    banner->AttachTo(popup, Keep::Local);
    // Raised by half of BANNER_HEIGHT to centre the picture in the space above a strip of that
    // height at the bottom.
    banner->SetLocalPosition(Vec3(SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT * 0.5f, 0));
    banner->SetLocalScale(Vec3(s, s, 1));
    // The picture's scale applies once: the close button and Download are children of the scaled
    // picture, so they carry its inverse and keep their own size on screen whatever the picture's.
    const BannerControls at = BannerControlsAt(w, h, s, texture->height);
    SceneObject* closeButton = DialogCloseButton(*this, banner, at.close, false, close);
    closeButton->SetLocalScale(Vec3(1 / s, 1 / s, 1));
    SceneObject* download = CreateButton("Download", "Images/bt_blue", Vec2(360, 80), open);
    download->AttachTo(banner, Keep::Local);
    download->SetLocalPosition(at.download);
    download->SetLocalScale(Vec3(1 / s, 1 / s, 1));
    SceneObject* label = CreateLabel("Download Label", COMMON_FONT, Tr("DOWNLOAD"), 42, Color(1, 1, 1, 1),
                                     Vec2(360, 80), Align::MiddleCenter, 1);
    Outline* outline = label->Add<Outline>();
    outline->color = Color(0, 0, 0, 0.7f);
    label->AttachTo(download, Keep::Local);
    label->SetLocalPosition(Vec3(0, 0, 0));
    // Reached only when a popup was built, so a refused or failed banner leaves the recorded time
    // as it was.
    player.MarkBannerShown(UtcNow());
}
