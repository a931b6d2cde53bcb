// The session's keys: Escape (and the back key) press the topmost popup's close or cancel button
// through hit testing; other keys go to the client. Leaving runs the pause path.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "app/game/GameClient.h"
#include "app/shell/Session.h"
#include "platform/Clock.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/Stage.h"
#include "platform/sim/LocalNotifications.h"

namespace {
// Popups stacked as a game stacks them: each a root with a screen-wide dim layer under its buttons.
struct PopupClient : SessionClient {
    std::vector<std::string> pressed, keys;
    Session* session = nullptr;

    void Build(Session& s) override { session = &s; }
    void OnKey(const std::string& key) override { keys.push_back(key); }

    SceneObject* Popup(const std::string& name, std::vector<std::string> buttons, bool dim = true) {
        SceneObject* root = session->scene().Create(name);
        if (dim) Game::CreateImage("Dim", "", Vec2(4000, 4000), Color(0, 0, 0, 0.5f))->AttachTo(root, Keep::Local);
        float x = -150;
        for (const std::string& b : buttons) {
            SceneObject* o = Game::CreateButton(b, "", Vec2(100, 60),
                                                [this, name, b] { pressed.push_back(name + "/" + b); });
            o->AttachTo(root, Keep::Local);
            o->SetLocalPosition(Vec3(x, 0, 0));
            x += 150;
        }
        return root;
    }
};

struct SessionKeys : ::testing::Test {
    explicit SessionKeys(ScreenInfo screen = {640, 1136, 0, 0, 640, 1136, 326}) { options.screen = screen; }
    std::string dir;
    AppOptions options;
    PopupClient client;
    std::unique_ptr<Session> session;

    void SetUp() override {
        char tmpl[] = "/tmp/velmora-session-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        options.headless = true;
        options.dataDir = dir;
        session = std::make_unique<Session>(options, client);
        ASSERT_TRUE(session->ok()) << session->error();
    }
    void TearDown() override {
        session.reset();
        std::filesystem::remove_all(dir);
    }
    std::string Back() {
        std::string why;
        return session->Back(why) ? "pressed" : why;
    }
};
}  // namespace

TEST_F(SessionKeys, EscapePressesTheTopmostPopupsCloseOrCancel) {
    client.Popup("Info", {"Ok Button", "Close"});
    session->Key("Escape");
    EXPECT_EQ(client.pressed, std::vector<std::string>{"Info/Close"});

    // A confirm dialog over it: its cancel button, not the close button underneath.
    client.Popup("Confirm", {"Ok Button", "Cancel Button"});
    session->Key("AC Back");
    EXPECT_EQ(client.pressed.back(), "Confirm/Cancel Button");

    // An alert on top has neither: nothing is pressed, the buttons under its dim layer least of all.
    SceneObject* alert = client.Popup("Alert", {"Ok Button"});
    client.pressed.clear();
    EXPECT_NE(Back().find("covered"), std::string::npos);
    EXPECT_TRUE(client.pressed.empty());

    // Once it is gone (inactive, or on its way out), Escape reaches the confirm dialog again.
    alert->SetShown(false);
    EXPECT_EQ(Back(), "pressed");
    alert->SetShown(true);
    alert->Destroy();
    EXPECT_EQ(Back(), "pressed");
    EXPECT_EQ(client.pressed, (std::vector<std::string>{"Confirm/Cancel Button", "Confirm/Cancel Button"}));
    EXPECT_TRUE(client.keys.empty());
}

TEST_F(SessionKeys, NoPopupMeansNothingAndOtherKeysGoToTheClient) {
    EXPECT_EQ(Back(), "no popup with a close or cancel button is open");
    // A disabled cancel button is no way out.
    SceneObject* p = client.Popup("Busy", {"Cancel Button"}, false);
    p->child(0)->Get<Button>()->SetPressable(false);
    EXPECT_EQ(Back(), "no popup with a close or cancel button is open");
    session->Key("Space");
    session->Key("M");
    EXPECT_EQ(client.keys, (std::vector<std::string>{"Space", "M"}));
    EXPECT_TRUE(client.pressed.empty());
}

// A script's click of a name two popups share presses the one on top, the other one being under
// its dim layer.
TEST_F(SessionKeys, AClickByNameTakesTheTopmostOfThatName) {
    client.Popup("Info", {"Ok Button", "Close"});
    client.Popup("Confirm", {"Close"});
    std::string why;
    EXPECT_TRUE(session->Click("Close", why)) << why;
    EXPECT_EQ(client.pressed, std::vector<std::string>{"Confirm/Close"});
    EXPECT_FALSE(session->Click("Ok Button", why));
    EXPECT_EQ(why, "'Ok Button' is covered by 'Confirm/Close'");
    // The first of the name hidden (the information popup's corners under the rules): the one shown.
    client.pressed.clear();
    session->scene().Find("Info")->FindDeep("Close")->SetShown(false);
    EXPECT_TRUE(session->Click("Close", why)) << why;
    EXPECT_EQ(client.pressed, std::vector<std::string>{"Confirm/Close"});
}

// The window's own events, as a player makes them, take the path a script's do: Escape closes the
// topmost popup, other keys reach the client, a mouse click presses what is under it.
TEST_F(SessionKeys, TheWindowsKeysAndClicksTakeThePlatformsInput) {
    client.Popup("Info", {"Ok Button", "Close"});
    auto key = [](SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    auto mouse = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        SDL_PushEvent(&e);
    };
    float px = 0, py = 0;
    session->stage().PixelOf(session->scene().Find("Ok Button"), px, py);
    mouse(SDL_MOUSEBUTTONDOWN, px, py);
    mouse(SDL_MOUSEBUTTONUP, px, py);
    key(SDLK_m);
    key(SDLK_SPACE);
    session->stage().Run(1, true);
    EXPECT_EQ(client.pressed, std::vector<std::string>{"Info/Ok Button"});
    EXPECT_EQ(client.keys, (std::vector<std::string>{"M", "Space"}));

    key(SDLK_ESCAPE);
    session->stage().Run(1, true);
    EXPECT_EQ(client.pressed.size(), 1u) << "pressed in this frame, released in the next";
    session->stage().Run(1, true);
    EXPECT_EQ(client.pressed, (std::vector<std::string>{"Info/Ok Button", "Info/Close"}));
}

namespace {
// A 300 x 600 phone whose safe area leaves 60 pixels at the top and 40 at the bottom.
struct NotchedScreen : SessionKeys {
    NotchedScreen() : SessionKeys({300, 600, 0, 40, 300, 500, 300}) {}
};
}  // namespace

// The screenshot shows what the safe area avoids: a dimmed notch at the top, a home bar at the
// bottom; the rest of the game's picture as it is.
TEST_F(NotchedScreen, ScreenshotsShowTheNotchAndTheHomeBarDimmed) {
    Game::CreateImage("Grey", "", Vec2(2000, 2000), Color(0.5f, 0.5f, 0.5f, 1));
    const std::string file = dir + "/shot.png";
    std::string why;
    ASSERT_TRUE(session->Screenshot(file, why)) << why;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    auto red = [&](int x, int y) {
        return static_cast<int>(static_cast<const uint8_t*>(s->pixels)[y * s->pitch + 4 * x]);
    };
    EXPECT_LT(red(150, 10), 80);       // the notch, darker
    EXPECT_NEAR(red(10, 10), 128, 2);  // beside it, the game's picture
    EXPECT_NEAR(red(150, 300), 128, 2);
    EXPECT_GT(red(150, 600 - 16), 150);  // the home bar, lighter
    EXPECT_NEAR(red(10, 600 - 16), 128, 2);
    SDL_FreeSurface(s);
}

// ---- leaving ----

namespace {
// The game's schedule as the session left it in the data directory.
std::optional<DateTime> ComeBackReminder(const std::string& dir) {
    std::ifstream in(dir + "/notifications.txt");
    std::stringstream text;
    text << in.rdbuf();
    const Schedule s = ParseSchedule(text.str());
    const ScheduleEntry* e = s.Find(201);
    if (!e) return std::nullopt;
    return e->n.fireTime;
}
}  // namespace

// Closing the window, a SIGTERM or the run's end is the player leaving: the pause path runs once,
// so the come-back reminders count from then, not from the start (nor from a later quit after a
// pause).
TEST(SessionLeaving, TheScheduleCountsFromTheMomentThePlayerLeft) {
    enum class Quit { Window, Sigterm, RunEnds, PausedThenWindow };
    struct Case {
        const char* why;
        Quit how;
    } cases[] = {
        {"the window closed", Quit::Window},
        {"SIGTERM", Quit::Sigterm},
        {"the run's frames done", Quit::RunEnds},
        {"paused, then the window closed an hour later", Quit::PausedThenWindow},
    };
    for (const Case& c : cases) {
        char tmpl[] = "/tmp/velmora-leave-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string dir = tmpl;
        AppOptions options;
        options.headless = true;
        options.dataDir = dir;
        options.cacheDir = dir + "/cache";
        options.seed = 7;
        options.frames = c.how == Quit::RunEnds ? 1 : -1;
        {
            GameClient client;
            Session session(options, client);
            ASSERT_TRUE(session.ok()) << session.error();
            ManualClock* clock = session.manualClock();
            ASSERT_NE(clock, nullptr);
            const DateTime before = clock->UtcNow();
            session.Frame(Stage::kStep);  // the first frame schedules everything
            session.Frame(Stage::kStep);  // and the next one writes it
            auto first = ComeBackReminder(dir);
            ASSERT_TRUE(first) << c.why;
            EXPECT_GE(*first, before.AddSeconds(259200)) << c.why;
            EXPECT_LE(*first, clock->UtcNow().AddSeconds(259200)) << c.why;
            clock->ShiftWall(2 * 3600);  // a two-hour session
            DateTime left = clock->UtcNow();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            switch (c.how) {
                case Quit::Window: SDL_PushEvent(&quit); break;
                case Quit::Sigterm: {
                    struct sigaction now {};
                    sigaction(SIGTERM, nullptr, &now);
                    if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) {
                        ADD_FAILURE() << "SDL did not take SIGTERM";
                        continue;
                    }
                    raise(SIGTERM);
                    break;
                }
                case Quit::RunEnds: break;
                case Quit::PausedThenWindow:
                    session.Pause(true);
                    clock->ShiftWall(3600);
                    SDL_PushEvent(&quit);
                    break;
            }
            EXPECT_EQ(session.Run(), kExitOk) << c.why;
            if (c.how == Quit::RunEnds) left = left.AddSeconds(Stage::kStep);  // the run's one frame
            auto fire = ComeBackReminder(dir);
            ASSERT_TRUE(fire) << c.why;
            EXPECT_LE(std::llabs(fire->ticks - left.AddSeconds(259200).ticks), DateTime::TicksPerSecond / 100)
                << c.why << ": " << fire->ToIso8601() << " against " << left.ToIso8601();
        }
        std::filesystem::remove_all(dir);
    }
}
