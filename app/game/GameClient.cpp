#include "app/game/GameClient.h"
#include "app/game/GameLanguage.h"
#include "app/game/GameNumbers.h"
#include "app/game/HouseAdLook.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "BuildSettings.h"
#include "Scripts/Game.h"
#include "Scripts/GameScene.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Reel.h"
#include "Scripts/SecurityPrefs.h"
#include "Scripts/Translation.h"
#include "app/game/Json.h"
#include "app/shell/SaveEntries.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/scene/SceneObject.h"
#include "platform/sim/Overlay.h"
#include "platform/sim/SimGameService.h"

GameClient::GameClient() = default;
GameClient::~GameClient() {
    if (keys_.joinable()) keys_.join();
}

void GameClient::Prepare() {
    houseads::SetLook(GameHouseAdLook());
#ifndef __EMSCRIPTEN__
    // The derivation is the save's largest cost at start (a few ms) and needs nothing but the
    // build's settings; the first read of the save waits for it if it has not ended.
    if (!keys_.joinable()) keys_ = std::thread(&SecurityPrefs::DeriveKeys);
#endif
}
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"

void GameClient::Build(Session& session) {
    // The save's ciphers are looked up here while its keys derive on their thread (one derivation
    // at a time: two at once contend inside the library and take as long as both).
    crypto::Prepare();
    session_ = &session;
    Platform& p = session.platform();
    // The player's language: --lang (or the settings file), else the system's.
    std::string why;
    const std::string& lang = session.options().lang;
    if (!UseLanguage(lang.empty() ? tr::CodeOf(p.system ? p.system->Language() : "") : lang, &why) && p.system)
        p.system->DebugLog(System::Level::Warning, "texts in English: " + why);
    UseLanguageFace(tr::Lang());
    // Numbers the player's way, from the same language and the system's region; plain English
    // keeps the game's own grouping, as do the test languages made from it.
    std::string systemLocale;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            systemLocale = v;
            break;
        }
    const std::string numbers = NumberLocale(tr::Lang(), systemLocale);
    tr::UseNumbers(numbers == "en" || numbers == "en-US" || tr::Pseudo(tr::Lang()) ? nullptr : LocaleNumbers(numbers));
    houseads::SetLook(GameHouseAdLook());  // again, in the player's words
    if (p.system) p.system->storeWebPrefix = build_settings::kStoreWebUrl;
    // The local services list what the game names and pay what its ad unit pays.
    gameService_ = std::make_unique<SimGameService>(GameServiceCatalogue(),
                                                    files::Join(session.dataDir(), "gameservice.txt"),
                                                    session.options().sim);
    if (SimAds* ads = session.simAds()) ads->SetReward(GameReward());
    p.gameService = gameService_.get();
    p.services.push_back(gameService_.get());
    // Before the game reads the save: an entry that fails its digest is named and kept aside.
    if (p.prefs) {
        std::vector<save_entries::Entry> notKept;
        save_entries::KeepUnreadableAside(*p.prefs, session.dataDir(), p.system, &notKept);
        session.HoldSaveEntries(notKept);  // their one copy is the save's: never written over
    }
    game_ = BuildGameScene(session.scene(), p.resources);
    if (game_ && !session.options().crossUrl.empty()) {
        game_->crossUrl = session.options().crossUrl;
    } else if (game_) {
        // The built-in host is a placeholder until a build names a real one: .example never resolves.
        const std::string host = build_settings::kCrossHost;
        if (host.size() >= 8 && host.compare(host.size() - 8, 8, ".example") == 0) game_->crossUrl.clear();
    }
}

void GameClient::Shutdown() { game_ = nullptr; }

bool GameClient::Idle() const {
    if (!game_) return true;
    if (game_->isSpinning) return false;
    for (Reel* r : game_->_reels)
        if (r->spinning()) return false;
    return true;
}

void GameClient::OnPause(bool paused) {
    if (game_) game_->OnBackground(paused);
}

void GameClient::OnKey(const std::string& key) {
    if (!game_ || !session_) return;
    if (key == "Space" || key == "Return" || key == "Keypad Enter") {
        std::string why;
        session_->Click("Spin Button", why);  // covered or gone: the key does nothing
    } else if (key == "M") {
        game_->SetSound(!game_->player.sound());  // as the information popup's Sound Button
    }
}

SessionClient::Command GameClient::RunCommand(const std::string& cmd, const std::string& arg, std::string& why) {
    if (cmd == "force") {
        // The next spin stops at these strip positions: lets a script play any outcome.
        std::istringstream in(arg);
        std::array<int32_t, 3> stops{};
        std::string rest;
        bool ok = true;
        for (auto& s : stops) ok = ok && (in >> s) && s >= 0 && s < Machine::STRIP_LENGTH;
        if (!ok || (in >> rest)) {
            why = "force needs three strip positions from 0 to 25";
            return Command::Failed;
        }
        if (game_) game_->forcedStops = stops;
        return Command::Done;
    }
    return Command::Unknown;
}

std::string GameClient::DumpJson() const {
    if (!game_) return "{}";
    std::ostringstream o;
    const Game& g = *game_;
    const Player& p = g.player;
    o << "{\"credit\": " << p.credit() << ", \"bet\": " << p.bet() << ", \"win\": " << g.spin.win
      << ", \"spinCount\": " << p.spinCount() << ", \"reelIndex\": ";
    json::Array(o, g.spin.stops.data(), 3);
    o << ", \"isSpinning\": " << (g.isSpinning ? "true" : "false") << ", \"reels\": [";
    for (size_t r = 0; r < g._reels.size(); ++r) {
        auto shown = g._reels[r]->Shown();
        o << (r ? ", " : "");
        json::Array(o, shown.data(), 3);
    }
    o << "], \"winType\": ";
    json::Array(o, g.spin.kinds.begin(), static_cast<size_t>(g.spin.kinds.size()));
    o << ", \"linePay\": ";  // what each line bet paid (a screen reader is told the best)
    json::Array(o, g.spin.linePay.data(), static_cast<size_t>(g.spin.kinds.size()));
    o << ", \"popups\": [";
    bool first = true;
    if (g.gameView) {
        // Everything stacked on the machine: dialogs and popups, in draw order.
        for (auto& c : g.gameView->children()) {
            if (c->name() == "Background" || c->Get<PopAnimation>() || !c->shown() || c->destroyRequested()) continue;
            o << (first ? "" : ", ") << json::String(c->name());
            first = false;
        }
    }
    o << "], \"paylineAlpha\": [";
    for (size_t i = 0; i < g._paylines.size(); ++i) o << (i ? ", " : "") << g._paylines[i]->color().a;
    o << "], \"finishedSpins\": " << g.finishedSpins;
    o << ", \"isSound\": " << (p.sound() ? "true" : "false") << ", \"lang\": " << json::String(tr::Lang());
    o << ", \"isBanner\": " << (g.isBanner ? "true" : "false")
      << ", \"bannerPicture\": " << json::String(g.bannerPicturePath);
    if (GameService* gs = CurrentPlatform().gameService) {
        GameService::Profile pr = gs->LocalProfile();
        o << ", \"gameService\": {\"signedIn\": " << (pr.signedIn ? "true" : "false")
          << ", \"leaderboard\": " << pr.best << ", \"achievements\": [";
        for (size_t i = 0; i < pr.unlocked.size(); ++i) o << (i ? ", " : "") << json::String(pr.unlocked[i]);
        o << "]}";
    }
    // The advertising: the topmost network screen, the banner's room, what the networks were asked.
    o << ", \"overlay\": " << json::String(session_ ? overlay::Top(session_->scene()) : std::string())
      << ", \"bannerHeight\": " << g.BANNER_HEIGHT << ", \"ads\": {";
    SimAds::Stats a;
    SimVideoAds::Stats v;
    if (session_ && session_->simAds()) a = session_->simAds()->stats();
    if (session_ && session_->simVideoAds()) v = session_->simVideoAds()->stats();
    o << "\"sdkInits\": " << a.sdkInits << ", \"bannerRequests\": " << a.bannerRequests
      << ", \"interstitialLoads\": " << a.interstitialLoads << ", \"interstitialShows\": " << a.interstitialShows
      << ", \"videoShows\": " << v.videoShows << ", \"rewardedShows\": " << a.rewardedShows
      << ", \"bannerHeightCalls\": " << g.bannerHeightCalls << "}";
    o << "}";
    return o.str();
}
