// The session's keys: Escape (and the back key) press the topmost popup's close or cancel button
// through hit testing; other keys go to the client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "platform/app/Session.h"
#include "platform/scene/SceneObject.h"

namespace {
// Popups stacked as a game stacks them: each a root with a screen-wide dim layer under its buttons.
struct PopupClient : SessionClient {
    std::vector<std::string> pressed, keys;
    Session* session = nullptr;

    void Build(Session& s) override { session = &s; }
    void OnKey(const std::string& key) override { keys.push_back(key); }

    SceneObject* Popup(const std::string& name, std::vector<std::string> buttons, bool dim = true) {
        SceneObject* root = session->scene().Create(name);
        if (dim) Game::CreateImage("Dim", "", Vec2(4000, 4000), Color(0, 0, 0, 0.5f))->SetParent(root, false);
        float x = -150;
        for (const std::string& b : buttons) {
            SceneObject* o = Game::CreateButton(b, "", Vec2(100, 60), [this, name, b] { pressed.push_back(name + "/" + b); });
            o->SetParent(root, false);
            o->SetLocalPosition(Vec3(x, 0, 0));
            x += 150;
        }
        return root;
    }
};

struct SessionKeys : ::testing::Test {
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
        options.screen = {640, 1136, 0, 0, 640, 1136, 326};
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
    alert->SetActive(false);
    EXPECT_EQ(Back(), "pressed");
    alert->SetActive(true);
    alert->Destroy();
    EXPECT_EQ(Back(), "pressed");
    EXPECT_EQ(client.pressed, (std::vector<std::string>{"Confirm/Cancel Button", "Confirm/Cancel Button"}));
    EXPECT_TRUE(client.keys.empty());
}

TEST_F(SessionKeys, NoPopupMeansNothingAndOtherKeysGoToTheClient) {
    EXPECT_EQ(Back(), "no popup with a close or cancel button is open");
    // A disabled cancel button is no way out.
    SceneObject* p = client.Popup("Busy", {"Cancel Button"}, false);
    p->child(0)->GetComponent<Button>()->SetInteractable(false);
    EXPECT_EQ(Back(), "no popup with a close or cancel button is open");
    session->Key("Space");
    session->Key("M");
    EXPECT_EQ(client.keys, (std::vector<std::string>{"Space", "M"}));
    EXPECT_TRUE(client.pressed.empty());
}
