// The game service, links and the cross-promotion banner: the game's side on scripted services,
// the local game service, the picture codec and the HTTP client against a real local server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Exercises the online features at three depths: pure rules for names, links and pictures, the
// whole game on a scripted HTTP client and the local game service, and the curl client against an
// HTTPS server started as a child process. ServicesFixture relaunches the game on the same
// preference store, which is how a later start differs from a first one. Answers arrive only when
// the services are pumped, so tests start a request and then step frames or pump until the result
// is there. Services have to outlive the platform, because the game's tasks hold requests of them.
// This declaration gives the spawned server the environment of the test process.
extern char** environ;

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "GameFixture.h"
#include "Scripts/GameServiceIds.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/curl/CurlHttp.h"
#include "platform/sim/Overlay.h"
#include "platform/sim/SimGameService.h"

namespace fs = std::filesystem;

namespace {
// An HTTP client whose answers the test sets, delivered at the next Pump unless held.
struct ScriptedHttp : Http {
    // Looked up when a request is delivered, not when it is asked, so a test may still change an
    // answer while the request is in flight. A URL without an entry fails with "not found".
    std::map<std::string, HttpResponse> answers;
    // Keeps every URL in the order asked, cancelled requests included, and is not cleared by a
    // relaunch, so counts run over the whole test.
    std::vector<std::string> asked;
    std::vector<std::pair<Id, std::function<void()>>> open;
    bool hold = false;
    Id next = 1;
    Id Get(const std::string& url, Done done) override {
        asked.push_back(url);
        open.push_back({next, [this, url, done] {
                            auto it = answers.find(url);
                            HttpResponse r;
                            if (it != answers.end()) r = it->second;
                            else r.error = "not found";
                            done(r);
                        }});
        return next++;
    }
    void Cancel(Id id) override {
        // Dropping the stored function is the whole cancellation: its callback can then no longer
        // run. An unknown id removes nothing.
        std::erase_if(open, [id](auto& o) { return o.first == id; });
    }
    size_t InFlight() const override { return open.size(); }
    void Pump() override {
        if (hold) return;
        // The list is moved out before any callback runs, because a callback may call Get, which
        // appends to open and would upset a loop over it. Such a new request waits for the next
        // Pump.
        auto now = std::move(open);
        open.clear();
        for (auto& [id, f] : now) f();
    }
    void Ok(const std::string& url, std::string body) {
        answers[url].ok = true;
        answers[url].status = 200;
        answers[url].body = std::move(body);
    }
};

// The process ID keeps test processes running side by side apart. The directory is emptied on each
// call, so within a process a name can serve only one user at a time.
std::string TempDir(const std::string& name) {
    std::string d = (fs::temp_directory_path() / ("velmora-" + name + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string AssetBytes(const std::string& name) {
    std::string bytes;
    files::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/assets/Images/" + name + ".png", bytes, 1 << 24);
    return bytes;
}
}  // namespace

// ---- pure rules ----

TEST(BannerRules, CacheFileNames) {
    struct Case {
        const char* url;
        const char* name;  // nullptr: refused
        bool png;
    };
    const Case cases[] = {
        {"https://h/img/banner.png", "banner.png", true},
        {"https://h/img/Banner.PNG", "Banner.PNG", true},
        {"https://h/img/banner.jpeg", "banner.jpeg", false},
        {"https://h/img/banner.png?v=2", "banner.png?v=2", false},
        {"banner.png", "banner.png", true},  // no "/" at all: the whole URL
        {"https://h/img/pn", "pn", false},   // shorter than three characters
        {"https://h/img/", nullptr, false},
        {"https://h/img/.", nullptr, false},
        {"https://h/img/..", nullptr, false},
        {"..", nullptr, false},
        {"https://h/img/..\\..\\evil.png", nullptr, false},
        {"https://h/img/a\\b", nullptr, false},
    };
    for (const Case& c : cases) {
        auto name = Game::BannerFileName(c.url);
        if (!c.name) {
            EXPECT_FALSE(name) << c.url;
            continue;
        }
        ASSERT_TRUE(name) << c.url;
        EXPECT_EQ(*name, c.name);
        EXPECT_EQ(Game::BannerIsPng(*name), c.png) << c.url;
    }
    EXPECT_FALSE(Game::BannerFileName(std::string("https://h/img/ev\0il.png", 23)));
}

TEST(BannerRules, DesktopUris) {
    const std::string web = "https://store.example/details?id=";
    // An empty result means refused. A market link becomes the web prefix plus its id, and what
    // follows an ampersand is dropped: "com.a.b&referrer=x" gives "com.a.b". A web link passes
    // unchanged, but only with "//" and a host that is still there once user and port are taken
    // away.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/app", "https://example.org/app"},
        {"HTTP://example.org/app", "HTTP://example.org/app"},
        {"market://details?id=com.velmora.slots", "https://store.example/details?id=com.velmora.slots"},
        {"market://details?id=com.a.b&referrer=x", "https://store.example/details?id=com.a.b"},
        {"market://details?id=", ""},
        {"market://details?id=a;rm -rf", ""},
        {"market://search?q=x", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"velmora-evil://run", ""},
        {"https://example.org/a b", ""},
        {"https://example.org/\n--help", ""},
        {"https://", ""},
        {"https:$(touch${IFS}/tmp/x)", ""},
        {"https:example.org", ""},
        {"https:///etc/passwd", ""},
        {"https://?q=1", ""},
        {"http://user@:80/", ""},
        {"http://:80/", ""},
        {"https://[::1]:8443/x", "https://[::1]:8443/x"},
        {"https://user@example.org:8443/x", "https://user@example.org:8443/x"},
        {"https://example.org?q=1", "https://example.org?q=1"},
        {"market://details?id=&x=1", ""},
        {"market:details?id=com.a", ""},
        {"no scheme", ""},
        {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(uri::ForDesktop(in, web), out) << in;
}

TEST(BannerRules, LanguageCodes) {
    TestPlatform tp;
    Game g;
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"zh_TW.UTF-8", "tw"}, {"zh_CN", "zh"}, {"zh", "zh"}, {"pt_BR.UTF-8", "pt"},
        {"ja_JP", "ja"},       {"pl_PL.UTF-8", "en"}, {"C", "en"},     {"", "en"},   {"tr_TR@euro", "tr"},
    };
    for (auto& [locale, code] : cases) {
        tp.system.language = LanguageOfLocale(locale);
        EXPECT_EQ(g.Language(), code) << locale;
    }
}

// ---- picture codec ----

TEST(Pictures, RefusedBeforeDecoding) {
    const std::string png = AssetBytes("bt_blue");
    ASSERT_FALSE(png.empty());
    std::string why;
    // The untouched file must decode, so that the refusals below come from what was done to it.
    ASSERT_TRUE(picture::Decode(png, why)) << why;

    std::string huge = png;
    const unsigned char dims[8] = {0, 0, 0x13, 0x88, 0, 0, 0, 10};  // 5000 x 10
    // In a PNG the width and height are two big-endian 32-bit numbers at bytes 16 to 23, after the
    // signature and the header chunk's length and type. The checksum is left stale, and the
    // expected reason shows that the size is judged first.
    huge.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
    // Half the file still has a whole header and is reported as cut short. Twenty bytes end inside
    // the header, before the height, and are not recognised as a PNG at all.
    const std::pair<std::string, const char*> bad[] = {
        {huge, "4096"},
        {png.substr(0, png.size() / 2), "cut short"},
        {"this is not a picture", "not a PNG"},
        {"", "not a PNG"},
        {png.substr(0, 20), "not a PNG"},
        {std::string("\xff\xd8\xff\xd9", 4), "not a PNG"},
    };
    for (auto& [bytes, reason] : bad) {
        EXPECT_FALSE(picture::Decode(bytes, why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }
}

TEST(Pictures, PngAndJpegRoundTrip) {
    std::string why;
    auto s = picture::Decode(AssetBytes("bt_close"), why);
    ASSERT_TRUE(s) << why;
    std::string png, jpeg;
    ASSERT_TRUE(picture::EncodePng(*s, png));
    ASSERT_TRUE(picture::EncodeJpeg(*s, 75, jpeg));
    int w, h;
    EXPECT_EQ(picture::Peek(png, w, h), picture::Format::Png);
    EXPECT_EQ(picture::Peek(jpeg, w, h), picture::Format::Jpeg);
    EXPECT_EQ(w, s->width);
    EXPECT_EQ(h, s->height);
    // JPEG is lossy, so what comes back is compared by size and not by pixels.
    auto back = picture::Decode(jpeg, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->width, s->width);
    // A JPEG cut short is refused instead of shown with grey rows.
    EXPECT_FALSE(picture::Decode(jpeg.substr(0, jpeg.size() - 40), why));
}

// ---- the game's side ----

struct ServicesFixture : GameFixture {
    ScriptedHttp http;
    std::unique_ptr<SimGameService> service;
    SimSettings sim;
    // Both directories belong to the fixture and not to a launch, so the cached picture and the
    // service's file survive LaunchWithServices.
    std::string cache = TempDir("cache");
    std::string data = TempDir("data");
    // The address the game is expected to ask for on the test platform, with the platform and
    // language added to its base URL.
    const std::string info = Game::CROSS_URL + "&platform=android&lang=en";

    ~ServicesFixture() override {
        // The game's tasks end with the platform, before the services they hold requests of.
        game = nullptr;
        tp.reset();
        service.reset();
        fs::remove_all(cache);
        fs::remove_all(data);
    }
    void LaunchWithServices(bool withService = true) {
        game = nullptr;
        tp.reset();
        service.reset();
        tp = std::make_unique<TestPlatform>(ScreenInfo{}, &store);
        tp->p.http = &http;
        tp->p.services.push_back(&http);
        if (withService) {
            service = std::make_unique<SimGameService>(GameServiceCatalogue(), data + "/gameservice.txt", sim);
            tp->p.gameService = service.get();
            tp->p.services.push_back(service.get());
        }
        tp->system.cacheDir = cache;
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
    }
    int Popups() { return game->bannerView ? static_cast<int>(game->bannerView->childCount()) : 0; }
};

TEST_F(ServicesFixture, OnlyLaterLaunchesFetchAndTwoFetchesShowOnePopup) {
    const std::string img = "https://promo.example/img/banner.png";
    http.Ok(info, img + "|https://example.org/app");
    http.Ok(img, AssetBytes("bt_blue"));
    LaunchWithServices();
    EXPECT_TRUE(http.asked.empty());  // a first launch fetches nothing
    LaunchWithServices();
    ASSERT_EQ(http.asked, std::vector<std::string>{info});

    // A second fetch starts while the first is still in flight: one popup, "banner" written once.
    http.hold = true;
    game->StartTask(game->WWWBannerInfo());
    http.hold = false;
    Step(0.2);
    EXPECT_EQ(Popups(), 1);
    EXPECT_TRUE(game->isBanner);
    const std::string shownAt = SecurityPrefs::GetString("banner", "");
    EXPECT_FALSE(shownAt.empty());
    EXPECT_EQ(game->bannerPicturePath, cache + "/banner.png");

    // While the popup is up, a further fetch (now from the cache) shows nothing and keeps "banner".
    tp->clock.ShiftWall(60);
    game->StartTask(game->WWWBannerInfo());
    Step(0.2);
    EXPECT_EQ(Popups(), 1);
    EXPECT_EQ(SecurityPrefs::GetString("banner", ""), shownAt);
    // Both fetches in flight found no cache and downloaded; the third one read the cache.
    EXPECT_EQ(std::count(http.asked.begin(), http.asked.end(), img), 2);

    // Close only closes; afterwards a new popup may come.
    std::string why;
    SceneObject* close = tp->scene.Find("Close");
    ASSERT_TRUE(close);
    close->Get<Button>()->OnClick();
    Step(0.1);
    EXPECT_FALSE(game->isBanner);
    EXPECT_EQ(Popups(), 0);
    EXPECT_TRUE(tp->system.opened.empty());
    game->StartTask(game->WWWBannerInfo());
    Step(0.2);
    EXPECT_EQ(Popups(), 1);
}

// The fetch and the decode sleep until their answers come, woken by the services' pump, and go
// with the game: a game destroyed first cancels its transfer, ends its decode and is never
// resumed into.
TEST_F(ServicesFixture, TheFetchAndTheDecodeWakeTheGameAndGoWithIt) {
    const std::string img = "https://promo.example/img/banner.png";
    http.Ok(info, img + "|https://example.org/app");
    http.Ok(img, AssetBytes("bt_blue"));
    struct Case {
        const char* why;
        bool cached;        // the picture is in the cache: decoded on a thread of its own
        bool destroyFirst;  // the game goes before the answer
    } cases[] = {
        {"a fetch in flight", false, true},
        {"a decode on its thread", true, true},
        {"a decode on its thread, shown", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(cache);
        fs::create_directories(cache);
        if (c.cached) {
            ASSERT_TRUE(files::WriteFileReplace(cache + "/banner.png", AssetBytes("bt_blue")));
        }
        http.asked.clear();
        store.DeleteAll();  // a first launch: it fetches nothing by itself
        LaunchWithServices();
        tp->p.pictureThreads = true;
        http.hold = !c.cached;
        game->StartTask(game->WWWBannerInfo());
        tp->Frame();  // the information answered (unless held): the decode started
        if (!c.cached) {
            Step(0.5);  // no answer yet: nothing shown, the request still open
            EXPECT_EQ(http.InFlight(), 1u);
        } else {
            EXPECT_EQ(picture::Job::Running(), 1);
        }
        if (c.destroyFirst) {
            game->object()->Destroy();
            tp->scene.FlushDestroyed();  // gone before any answer can come
            game = nullptr;
            tp->Frame();
            EXPECT_EQ(http.InFlight(), 0u);  // cancelled with the task, not answered
        }
        http.hold = false;
        for (int i = 0; i < 2000 && (http.InFlight() > 0 || picture::Job::Running() > 0); ++i) {
            tp->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tp->Frame();
        EXPECT_EQ(http.InFlight(), 0u);
        EXPECT_EQ(picture::Job::Running(), 0);
        // Nothing but the information was asked for: no task went on to fetch the picture.
        EXPECT_EQ(http.asked, std::vector<std::string>{info});
        if (c.destroyFirst) {
            EXPECT_EQ(tp->scene.Find("Banner Popup"), nullptr);
        } else {
            ASSERT_TRUE(game);
            EXPECT_TRUE(game->isBanner);
            EXPECT_EQ(game->bannerPicturePath, cache + "/banner.png");
        }
    }
}

TEST_F(ServicesFixture, PictureScale) {
    LaunchWithServices();
    std::string why;
    // Small enough: scale 1. Too wide: shrunk to WIN_SIZE.x / 1.1, proportions kept.
    auto small = picture::Decode(AssetBytes("bt_blue"), why);
    ASSERT_TRUE(small);
    game->ShowBanner(small, "https://example.org");
    EXPECT_FLOAT_EQ(tp->scene.Find("Banner")->localScale().x, 1);
    // Takes the popup down by hand: the object goes with the next frame, and the flag has to be
    // cleared too because the button that does so was not pressed.
    game->bannerView->child(0)->Destroy();
    game->isBanner = false;
    tp->Frame();
    auto wide = std::make_shared<Sprite>(*small);
    wide->surface = nullptr;  // only the size matters for the layout
    wide->width = 1400;
    wide->height = 200;
    game->ShowBanner(wide, "https://example.org");
    // A width of 1400 * 1.1 = 1540 is fitted to the window's width, so the picture itself covers 1
    // / 1.1 of it.
    EXPECT_NEAR(tp->scene.Find("Banner")->localScale().x, game->WIN_SIZE.x / (1400 * 1.1f), 1e-4);
}

TEST_F(ServicesFixture, SignInSubmitsTheWholeTotal) {
    LaunchWithServices();
    // Beyond the 32-bit range the 64-bit reading is submitted in full.
    SecurityPrefs::SetLong("WinAll", 5'000'000'000LL);
    LaunchWithServices();
    Step(0.1);
    EXPECT_EQ(service->LocalProfile().best, 5'000'000'000LL);
    EXPECT_EQ(SecurityPrefs::GetString("Authenticated", ""), "True");
}

TEST_F(ServicesFixture, WinsReportedOnlyWhenSignedIn) {
    sim.serviceSignIn = SimSettings::SignIn::Cancel;
    LaunchWithServices();
    Step(0.1);
    game->forcedStops = std::array<int32_t, 3>{0, 0, 0};
    game->StartSpin();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(game->spin.win, 2020);
    EXPECT_EQ(service->LocalProfile().best, 0);
    EXPECT_TRUE(service->LocalProfile().unlocked.empty());
    EXPECT_EQ(SecurityPrefs::GetString("Authenticated", ""), "");

    sim.serviceSignIn = SimSettings::SignIn::Ok;
    LaunchWithServices();
    Step(0.1);
    game->forcedStops = std::array<int32_t, 3>{0, 0, 0};
    game->StartSpin();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(service->LocalProfile().best, 4040);  // the stored total plus this win
    EXPECT_EQ(service->LocalProfile().unlocked, std::vector<std::string>{GameServiceIds::achievement_super_triple});
}

// Wins made before signing in count once the player signs in through the prompt of either
// button, as after the silent sign-in: the stored total is submitted before the screen opens.
TEST_F(ServicesFixture, ASignInThroughThePromptSubmitsTheStoredTotal) {
    struct Case {
        const char* why;
        bool leaderboard;  // else the achievements button
        const char* press;
        int64_t best;
        const char* authenticated;
        const char* screen;
    } cases[] = {
        {"leaderboard, signed in", true, "Service Sign In Button", 2020, "True", "leaderboard"},
        {"achievements, signed in", false, "Service Sign In Button", 2020, "True", "achievements"},
        {"leaderboard, prompt cancelled", true, "Service Cancel Button", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        store.DeleteAll();
        fs::remove_all(data);
        fs::create_directories(data);
        sim.serviceSignIn = SimSettings::SignIn::Cancel;  // the silent sign-in at start fails
        LaunchWithServices();
        Step(0.1);
        game->forcedStops = std::array<int32_t, 3>{0, 0, 0};
        game->StartSpin();
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(game->spin.win, 2020);
        ASSERT_FALSE(service->IsSignedIn());
        if (c.leaderboard) game->OnLeaderBoard();
        else game->OnAchievement();
        Step(0.1);
        ASSERT_EQ(overlay::Top(tp->scene), "signin");
        tp->scene.Find(c.press)->Get<Button>()->OnClick();
        Step(0.1);
        EXPECT_EQ(service->LocalProfile().best, c.best);
        EXPECT_EQ(SecurityPrefs::GetString("Authenticated", ""), c.authenticated);
        EXPECT_EQ(overlay::Top(tp->scene), c.screen);
        if (std::string(c.screen) == "leaderboard") {
            EXPECT_EQ(tp->scene.Find("Leaderboard Note")->Get<Text>()->text(), "Your best total of wins");
        }
    }
}

// More Games pressed with no picture to show (no server, as in a build with the placeholder host;
// no answer; an answer naming none; a picture that does not come or decode) says so in an alert over
// the information popup; a picture shows the banner and no alert. The fetches the game makes by
// itself never alert.
TEST_F(ServicesFixture, MoreGamesWithNothingToShowSaysSo) {
    const std::string img = "https://promo.example/img/banner.png";
    struct Case {
        const char* why;
        bool server;
        std::string info, picture;  // what the server answers ("" none)
        bool banner;
    } cases[] = {
        {"no server", false, "", "", false},
        {"no answer", true, "", "", false},
        {"an answer naming no picture", true, "|https://example.org/app", "", false},
        {"a picture that does not come", true, img + "|https://example.org/app", "", false},
        {"a picture that does not decode", true, img + "|https://example.org/app", "not a picture", false},
        {"a picture", true, img + "|https://example.org/app", AssetBytes("bt_blue"), true},
    };
    auto alerts = [&] {
        int n = 0;
        for (auto& c : game->gameView->children()) n += c->name() == "Alert Popup" && !c->destroyRequested();
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(cache);
        fs::create_directories(cache);
        http.answers.clear();
        if (!c.info.empty()) http.Ok(info, c.info);
        if (!c.picture.empty()) http.Ok(img, c.picture);
        store.DeleteAll();  // a first launch: it fetches nothing by itself
        LaunchWithServices();
        if (!c.server) game->crossUrl.clear();

        game->StartTask(game->WWWBannerInfo());  // the game's own fetch
        Step(0.3);
        EXPECT_EQ(alerts(), 0);
        EXPECT_EQ(game->isBanner, c.banner);
        if (game->isBanner) {
            ASSERT_TRUE(tp->Click(tp->scene.Find("Banner Popup")->FindDeep("Close")));
            Step(0.1);
        }

        game->ShowInfo();
        ASSERT_TRUE(tp->Click(game->gameView->FindDeep("More Games Button")));
        Step(0.3);
        EXPECT_EQ(game->isBanner, c.banner);
        SceneObject* alert = game->gameView->FindDeep("Alert Popup");
        ASSERT_EQ(alert != nullptr, !c.banner);
        if (!alert) continue;
        std::vector<std::string> texts;
        for (auto& t : alert->FindDeep("Popup")->children())
            if (Text* text = t->Get<Text>()) texts.push_back(text->text());
        EXPECT_EQ(texts, (std::vector<std::string>{"More Games", "No other games right now."}));
        ASSERT_TRUE(tp->Click(alert->FindDeep("Ok Button")));
        Step(0.1);
        EXPECT_FALSE(game->gameView->FindDeep("Alert Popup"));
        EXPECT_TRUE(game->isInfoView) << "back on the information popup";
    }
}

TEST_F(ServicesFixture, NoServicesAtAll) {
    tp.reset();
    // Built without LaunchWithServices, so neither an HTTP client nor a game service is set. The
    // buttons and the banner task must cope with that.
    tp = std::make_unique<TestPlatform>(ScreenInfo{}, &store);
    game = BuildGameScene(tp->scene, &tp->resources);
    tp->Frame();
    SecurityPrefs::SetInt("PlayCount", 3);
    game->OnLeaderBoard();
    game->OnAchievement();
    game->StartTask(game->WWWBannerInfo());
    Step(0.1);
    EXPECT_FALSE(game->isBanner);
    game->OnReview();
    // A review needs no service: the store link goes to the system alone.
    EXPECT_EQ(tp->system.opened, std::vector<std::string>{"market://details?id=" + Game::APP_ID});
}

// ---- the local game service ----

TEST(SimGameService, KeepsTheBestScoreAndUnlocksOnceAcrossRestarts) {
    TestPlatform tp;
    const std::string dir = TempDir("gs");
    const std::string file = dir + "/gameservice.txt";
    SimSettings sim;
    SimGameService::Catalogue c{"LB", "Total", {{"A1", "One"}, {"A2", "Two"}}};
    // Carried from the first block to the second. Each block destroys its service at the end, so
    // the file is the only link between them.
    int64_t unlockedAt = 0;
    {
        SimGameService gs(c, file, sim);
        std::vector<bool> results;
        // Answered with false instead of being kept for later: this is the first entry in results
        // below.
        gs.ReportScore(10, "LB", [&](bool ok) { results.push_back(ok); });  // not signed in
        std::vector<SignInStatus> answers;
        gs.SignIn(true, [&](SignInStatus s) { answers.push_back(s); });
        gs.SignIn(true, [&](SignInStatus s) { answers.push_back(s); });  // drops the first callback
        gs.Pump();
        // One answer for two calls, so the second SignIn took the place of the first.
        EXPECT_EQ(answers, std::vector<SignInStatus>{SignInStatus::Success});
        gs.ReportScore(300, "LB", [&](bool ok) { results.push_back(ok); });
        // A lower score is accepted but leaves the best at 300.
        gs.ReportScore(200, "LB", nullptr);
        gs.ReportProgress("A2", 0.5, nullptr);
        gs.ReportProgress("A2", 1.0, nullptr);
        tp.clock.ShiftWall(3600);
        gs.ReportProgress("A2", 1.0, nullptr);  // unlocked once, with the first time
        // Written to the file as it is, this id would add a line that reads as a score of 999999.
        // The best of 300 after the restart shows that it did not.
        gs.ReportProgress("bad id\nscore LB 999999", 1.0, nullptr);
        gs.Pump();
        EXPECT_EQ(results, (std::vector<bool>{false, true}));
        unlockedAt = gs.UnlockedAt("A2");
        EXPECT_GT(unlockedAt, 0);
        EXPECT_EQ(gs.Best("LB"), 300);
    }
    {
        SimGameService gs(c, file, sim);  // a restart: the file is all there is
        EXPECT_EQ(gs.Best("LB"), 300);
        EXPECT_EQ(gs.UnlockedAt("A2"), unlockedAt);
        // Zero stands for an achievement still locked.
        EXPECT_EQ(gs.UnlockedAt("A1"), 0);
        EXPECT_EQ(gs.LocalProfile().unlocked, std::vector<std::string>{"A2"});
        EXPECT_FALSE(gs.IsSignedIn());
    }
    {
        std::ofstream(file) << "garbage";
        SimGameService gs(c, file, sim);  // unreadable: kept aside, never overwritten
        EXPECT_FALSE(gs.loadError().empty());
        EXPECT_TRUE(fs::exists(file + ".unreadable"));
        EXPECT_EQ(gs.Best("LB"), 0);
    }
    fs::remove_all(dir);
}

TEST(SimGameService, PromptAnswers) {
    struct Case {
        SimSettings::SignIn setting;
        const char* press;
        SignInStatus answer;
    };
    const Case cases[] = {
        {SimSettings::SignIn::Ok, "Service Sign In Button", SignInStatus::Success},
        {SimSettings::SignIn::Cancel, "Service Sign In Button", SignInStatus::Success},
        {SimSettings::SignIn::Fail, "Service Sign In Button", SignInStatus::Failed},
        {SimSettings::SignIn::Ok, "Service Cancel Button", SignInStatus::Canceled},
    };
    for (const Case& c : cases) {
        TestPlatform tp;
        SimSettings sim;
        sim.serviceSignIn = c.setting;
        SimGameService gs({"LB", "Total", {}}, "", sim);
        std::vector<SignInStatus> answers;
        gs.SignIn(false, [&](SignInStatus s) { answers.push_back(s); });
        gs.Pump();
        EXPECT_TRUE(answers.empty());  // waits for the player
        EXPECT_EQ(overlay::Top(tp.scene), "signin");
        tp.scene.Find(c.press)->Get<Button>()->OnClick();
        gs.Pump();
        tp.Frame();
        EXPECT_EQ(answers, std::vector<SignInStatus>{c.answer}) << c.press;
        EXPECT_EQ(overlay::Top(tp.scene), "");
        EXPECT_EQ(gs.IsSignedIn(), c.answer == SignInStatus::Success);
    }
}

// The service's screens say what the game names them, and nothing of a game of their own.
TEST(SimGameService, ScreensCarryTheGamesWords) {
    TestPlatform tp;
    SimSettings sim;
    SimGameService gs({"LB", "Board", {{"A1", "First"}, {"A2", "Second"}}, "Prompt", "Scored", "Unscored"}, "", sim);
    auto text = [&](const char* name) {
        SceneObject* o = tp.scene.Find(name);
        return o ? o->Get<Text>()->text() : std::string("(none)");
    };
    gs.SignIn(false, [](SignInStatus) {});
    EXPECT_EQ(text("Service Message"), "Prompt");
    tp.scene.Find("Service Sign In Button")->Get<Button>()->OnClick();
    gs.Pump();
    tp.Frame();
    const struct {
        bool scored;
        const char* name;
        const char* text;
    } cases[] = {{false, "Leaderboard Name", "Board"},
                 {false, "Leaderboard Note", "Unscored"},
                 {true, "Leaderboard Note", "Scored"},
                 {true, "Achievement Name 1", "Second"}};
    for (const auto& c : cases) {
        if (c.scored) gs.ReportScore(10, "LB", nullptr);
        if (std::string(c.name).rfind("Achievement", 0) == 0) gs.ShowAchievements();
        else gs.ShowLeaderboard("LB");
        tp.Frame();  // the screen it replaced goes
        EXPECT_EQ(text(c.name), c.text) << c.name;
    }
}

// ---- HTTP against a real local HTTPS server ----

struct LocalServer : ::testing::Test {
    static inline std::string dir, base, ca;
    static inline pid_t pid = 0;
    static void SetUpTestSuite() {
        dir = TempDir("https");
        std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/support/https_server.py";
        char python[] = "python3";
        char* argv[] = {python, script.data(), dir.data(), nullptr};
        if (posix_spawnp(&pid, python, nullptr, nullptr, argv, environ) != 0) pid = 0;
        for (int i = 0; i < 400 && !fs::exists(dir + "/port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::string port;
        std::ifstream(dir + "/port") >> port;
        base = "https://127.0.0.1:" + port;
        ca = dir + "/ca.pem";
    }
    static void TearDownTestSuite() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        fs::remove_all(dir);
    }
    // Pumps until the answer comes (the transfer bounds end every request).
    static HttpResponse Fetch(CurlHttp& http, const std::string& url) {
        HttpResponse out;
        bool done = false;
        http.Get(url, [&](const HttpResponse& r) {
            out = r;
            done = true;
        });
        for (int i = 0; i < 3000 && !done; ++i) {
            http.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(done) << url;
        return out;
    }
};

// A held client starts nothing, not even the library's load: its requests wait, and go out
// once it is let go.
TEST_F(LocalServer, AHeldClientSendsOnceLetGo) {
    ASSERT_FALSE(base.empty());
    CurlHttp http(ca);
    http.HoldLoad(true);
    HttpResponse out;
    bool done = false;
    http.Get(base + "/ok/cross/?title=velmora", [&](const HttpResponse& r) {
        out = r;
        done = true;
    });
    // Pumps for about 100 ms. The request must stay counted as in flight all that time without
    // being sent.
    for (int i = 0; i < 20; ++i) {
        http.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(http.InFlight(), 1u);
    http.HoldLoad(false);
    for (int i = 0; i < 3000 && !done; ++i) {
        http.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(out.ok) << out.error;
}

TEST_F(LocalServer, AnswersAndFailures) {
    ASSERT_FALSE(base.empty());
    CurlHttp http(ca);
    HttpResponse r = Fetch(http, base + "/ok/cross/?title=velmora");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, base + "/img/banner.png|https://example.org/app");
    // The client names itself with the build's version, which is the game's.
    EXPECT_EQ(Fetch(http, base + "/agent").body, std::string("velmora/") + Game::PROJECT_VERSION);

    struct Case {
        std::string url;
        long status;
        const char* why;
    };
    const Case cases[] = {
        {base + "/status/404", 404, "404"},    {base + "/status/500", 500, "500"},
        {base + "/status/302", 302, "302"},  // a redirect without a place to go
        {"https://127.0.0.1:1/cross/", 0, ""}, {"http://127.0.0.1:1/cross/", 0, "https"},
        {"file:///etc/passwd", 0, "https"},    {base + "/img/big.png", 200, "larger"},
    };
    for (const Case& c : cases) {
        HttpResponse f = Fetch(http, c.url);
        EXPECT_FALSE(f.ok) << c.url;
        EXPECT_TRUE(f.body.empty()) << c.url;
        if (c.status) {
            EXPECT_EQ(f.status, c.status) << c.url;
        }
        EXPECT_NE(f.error.find(c.why), std::string::npos) << c.url << ": " << f.error;
    }
    // Without the extra certificate the server is not trusted.
    CurlHttp strict;
    EXPECT_FALSE(Fetch(strict, base + "/ok/cross/?title=velmora").ok);
}

TEST_F(LocalServer, StalledServerEndsAtTheBoundAndCancelDropsTheCallback) {
    HttpLimits limits;
    // Short enough to keep the test quick: the server never finishes this answer, so the limit on
    // the whole transfer is what ends it.
    limits.totalMs = 800;
    CurlHttp http(ca, limits);
    HttpResponse r = Fetch(http, base + "/stall/cross/");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());

    bool called = false;
    Http::Id id = http.Get(base + "/stall/cross/", [&](const HttpResponse&) { called = true; });
    // Pumped once before the cancel, so that it drops a request already handed to the client and
    // not one just queued.
    http.Pump();
    EXPECT_EQ(http.InFlight(), 1u);
    http.Cancel(id);
    EXPECT_EQ(http.InFlight(), 0u);
    for (int i = 0; i < 5; ++i) http.Pump();
    EXPECT_FALSE(called);
}

TEST_F(LocalServer, TwoRealFetchesInFlightShowOnePopup) {
    // An empty store makes this a first launch, which fetches nothing by itself, so the two
    // requests counted below are the two started here.
    MemoryPreferenceStore store;
    CurlHttp http(ca);  // outlives the platform and the tasks holding its requests
    TestPlatform tp(ScreenInfo{}, &store);
    tp.p.http = &http;
    tp.p.services.push_back(&http);
    const std::string cache = TempDir("real-cache");
    tp.system.cacheDir = cache;
    Game* game = BuildGameScene(tp.scene, &tp.resources);
    tp.Frame();
    // Set after the first frame and before the tasks start, since they take the address from here.
    game->crossUrl = base + "/ok/cross/?title=velmora";
    game->StartTask(game->WWWBannerInfo());
    game->StartTask(game->WWWBannerInfo());
    EXPECT_EQ(http.InFlight(), 2u);
    for (int i = 0; i < 2000 && (http.InFlight() > 0 || !game->isBanner); ++i) {
        tp.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    tp.Frame();
    EXPECT_TRUE(game->isBanner);
    EXPECT_EQ(game->bannerView->childCount(), 1u);
    EXPECT_TRUE(fs::exists(cache + "/banner.png"));
    fs::remove_all(cache);
}

// The desktop's opener gets the URI as one argument, never through a shell.
TEST(DesktopOpener, StartedWithoutAShell) {
    const std::string dir = TempDir("opener");
    const std::string record = dir + "/args";
    {
        std::ofstream f(dir + "/xdg-open");
        f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    fs::permissions(dir + "/xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied before PATH is replaced, since setenv may invalidate the pointer from getenv.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir + ":" + saved).c_str(), 1);
    System sys;
    sys.launch = true;
    sys.storeWebPrefix = "https://store.example/details?id=";
    // Shell syntax without spaces (a URI with a space is refused before any opener).
    const std::string tricky = "https://example.org/x?a=1&b=$(touch${IFS}" + dir + "/pwned)`id`;echo>" + dir + "/pwned";
    sys.OpenUri(tricky);
    sys.OpenUri("market://details?id=com.velmora.slots");
    sys.OpenUri("file:///etc/passwd");  // refused: never reaches the opener
    ::setenv("PATH", saved.c_str(), 1);
    std::string got;
    // The openers run as separate processes, so the record is polled for up to about two seconds.
    // Two links at two lines each make four.
    for (int i = 0; i < 200; ++i) {
        files::ReadFile(record, got, 1 << 16);
        if (std::count(got.begin(), got.end(), '\n') >= 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Leaves time for an opener that should not have been started to write its lines as well,
    // which the count of exactly four would then show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    files::ReadFile(record, got, 1 << 16);
    // Both in either order (two children run side by side), each as exactly one argument.
    EXPECT_NE(got.find("1\n" + tricky + "\n"), std::string::npos) << got;
    EXPECT_NE(got.find("1\nhttps://store.example/details?id=com.velmora.slots\n"), std::string::npos) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 4) << got;
    // The link carries a command substitution and a redirection, both aimed at this file. A shell
    // anywhere on the way would have created it.
    EXPECT_FALSE(fs::exists(dir + "/pwned"));
    fs::remove_all(dir);
}

// The picture's scale reaches the close button and Download once: whatever the picture's shape,
// the close button sits 10 units inside its top right corner at its own size on screen, and
// Download keeps its size, inside the picture or just below one too low to hold it.
TEST_F(ServicesFixture, BannerControlsScaledOnce) {
    LaunchWithServices();
    std::string why;
    auto base = picture::Decode(AssetBytes("bt_blue"), why);
    ASSERT_TRUE(base);
    const struct {
        int w, h;
    } shapes[] = {{600, 300}, {4000, 500}, {300, 1200}, {64, 64}, {4096, 64}, {64, 4096}, {4096, 4096}, {1000, 999}};
    for (auto [w, h] : shapes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto pic = std::make_shared<Sprite>(*base);
        // Works on a copy of the sprite, so the shape can be changed freely without a real picture
        // of up to 4096 by 4096.
        pic->surface = nullptr;  // only the size matters for the layout
        pic->width = w;
        pic->height = h;
        game->ShowBanner(pic, "https://example.org");
        SceneObject* popup = tp->scene.Find("Banner Popup");
        SceneObject* banner = tp->scene.Find("Banner");
        SceneObject* close = banner->Find("Close");
        SceneObject* download = banner->Find("Download");
        ASSERT_TRUE(popup && close && download);
        // World scales contain the canvas's own scale. Dividing by the popup's takes it out, so
        // the numbers below are canvas units at any window size.
        const float unit = popup->WorldScale().x;  // canvas units to the popup's world
        const float s = banner->localScale().x;
        // The button is a child of the scaled picture, so its own scale has to cancel the
        // picture's. A result of s would mean it was shrunk with the picture.
        EXPECT_NEAR(close->WorldScale().x / unit, 1, 1e-4);
        EXPECT_NEAR(close->WorldScale().y / unit, 1, 1e-4);
        EXPECT_NEAR(download->WorldScale().x / unit, 1, 1e-4);
        const Vec3 b = banner->WorldPosition(), c = close->WorldPosition(), d = download->WorldPosition();
        const float shownW = s * static_cast<float>(w), shownH = s * static_cast<float>(h);
        // The corner comes from the size shown and not the size in pixels, while the 10 units stay
        // 10 however far the picture is shrunk.
        EXPECT_NEAR((c.x - b.x) / unit, shownW * 0.5f - 10, 0.01f);
        EXPECT_NEAR((c.y - b.y) / unit, shownH * 0.5f - 10, 0.01f);
        const float dy = (d.y - b.y) / unit;
        // At 600 by 300 and scale 1 the button's centre is at -150 + 80 = -70. From a shown height
        // of 200 it stands inside the picture, 80 units above the lower edge. The halving is an
        // integer one, so a height of 999 counts as 499.
        if (shownH >= 200) EXPECT_NEAR(dy, -static_cast<float>(h / 2) * s + 80, 0.01f);
        else EXPECT_LT(dy + 40, -shownH * 0.5f);  // wholly below the picture
        // Download stays clear of the close button (64 units, round) and on the window.
        EXPECT_TRUE(std::fabs(c.x - d.x) / unit >= 180 + 32 || std::fabs(c.y - d.y) / unit >= 40 + 32);
        // Half the button's height is 40, so this keeps its outer edge within half the window's
        // height, measured from the centre.
        EXPECT_LT(std::fabs(d.y / unit) + 40, game->WIN_SIZE.y * 0.5f);
        // Removes the popup and its flag by hand and lets a frame pass, so that Find meets only
        // the next shape's popup.
        popup->Destroy();
        game->isBanner = false;
        tp->Frame();
    }
    // What the layout gives for the shape it was drawn for.
    const Game::BannerControls at = Game::BannerControlsAt(600, 300, 1, 300);
    // Worked out from the 600 by 300 picture: 300 - 10 = 290 to the right and 150 - 10 = 140 up
    // from the centre.
    EXPECT_EQ(at.close, Vec3(290, 140, 0));
    EXPECT_EQ(at.download, Vec3(0, -70, 0));
}
