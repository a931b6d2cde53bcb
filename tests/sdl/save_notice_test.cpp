// The notice the player sees while progress is not reaching the save: up while commits fail,
// gone once one works, and shown at once for a save that is damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/shell/Session.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"

namespace {
struct EmptyClient : SessionClient {
    void Build(Session&) override {}
};

std::string Fresh(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora_notice_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

AppOptions Headless(const std::string& dir) {
    AppOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.assetsDir = std::string(VELMORA_SOURCE_DIR) + "/assets";
    return o;
}

// The notice's text, or "" when there is none on screen.
std::string Notice(Session& s) {
    SceneObject* n = s.scene().FindRoot("Save Notice");
    if (!n || n->destroyRequested()) return "";
    SceneObject* label = n->Find("Save Notice Text");
    Text* t = label ? label->Get<Text>() : nullptr;
    return t ? t->text() : "?";
}
}  // namespace

TEST(SaveNotice, UpWhileCommitsFailAndGoneOnceOneWorks) {
    const std::string dir = Fresh("full");
    EmptyClient client;
    Session s(Headless(dir), client);
    ASSERT_TRUE(s.ok()) << s.error();
    s.platform().prefs->Set("Credit", "700");
    s.Frame(1.0f / 60);
    EXPECT_EQ(Notice(s), "");

    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(dir + "/prefs.db-wal"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    s.platform().prefs->Set(std::string(3000, 'k'), "a frame that needs new pages");
    for (int i = 0; i < 3; ++i) s.Frame(1.0f / 60);
    const std::string shown = Notice(s);
    EXPECT_EQ(shown.rfind("Progress cannot be saved: ", 0), 0u) << shown;
    // It lies above everything and takes no press.
    EXPECT_EQ(s.scene().roots().back()->name(), "Save Notice");
    EXPECT_FALSE(s.scene().FindRoot("Save Notice")->Get<Image>()->hitTarget);

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, oldHandler);
    for (int i = 0; i < 2; ++i) s.Frame(1.0f / 60);
    EXPECT_EQ(Notice(s), "");
    std::filesystem::remove_all(dir);
}

TEST(SaveNotice, ADamagedSaveSaysSoFromTheFirstFrame) {
    const std::string dir = Fresh("damaged");
    std::ofstream(dir + "/prefs.db", std::ios::binary) << std::string(4096, 'X');  // not a database at all
    EmptyClient client;
    Session s(Headless(dir), client);
    ASSERT_TRUE(s.ok()) << s.error();
    s.Frame(1.0f / 60);
    EXPECT_EQ(Notice(s), "Progress cannot be saved: the save is damaged");
    std::filesystem::remove_all(dir);
}
