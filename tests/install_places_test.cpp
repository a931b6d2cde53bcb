// Where an installed game looks: the XDG places, its assets, and the settings file's defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "app/shell/App.h"
#include "app/shell/Assets.h"
#include "app/shell/Places.h"
#include "platform/Files.h"

namespace {
// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // A null value unsets the variable. Only the first Set of a name records the old value; a
    // second would otherwise save the test's own value as the one to restore.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            // The text is copied into a string at once, because the pointer from getenv may not
            // survive the setenv below.
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that was unset before is removed again, not left as an empty string, which
    // programs can tell apart.
    ~EnvGuard() {
        for (auto& [k, v] : saved_) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
    }

private:
    // nullopt means the variable was not set at all.
    std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh folder under /tmp for one test, deleted with everything in it when the object goes out
// of scope.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp writes the unique suffix over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/velmora-places-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Writing the same name again replaces the old text. The stream is a temporary that closes at
    // the end of its statement, so the file is complete before its path is returned.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string p = files::Join(path_, name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    std::string path_;
};
}  // namespace

TEST(InstallPlacesTest, XdgPlacesAndTheirFallbacks) {
    struct Case {
        const char* xdg;  // the XDG_*_HOME value (nullptr: unset)
        const char* data;
        const char* cache;
        const char* settings;
    } cases[] = {
        {"/x", "/x/velmora", "/x/velmora", "/x/velmora/velmora.conf"},
        {nullptr, "/home/p/.local/share/velmora", "/home/p/.cache/velmora", "/home/p/.config/velmora/velmora.conf"},
        // A relative value is not a valid XDG place and is passed over.
        {"relative/dir", "/home/p/.local/share/velmora", "/home/p/.cache/velmora",
         "/home/p/.config/velmora/velmora.conf"},
        {"", "/home/p/.local/share/velmora", "/home/p/.cache/velmora", "/home/p/.config/velmora/velmora.conf"},
    };
    for (const auto& c : cases) {
        // One guard per case: the old environment is back before the next case sets its own.
        EnvGuard env;
        env.Set("HOME", "/home/p");
        // This variable overrides the data folder, as the end of the test shows; one set on the
        // machine running the tests would hide the XDG result.
        env.Set("VELMORA_DATA_DIR", nullptr);
        for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) env.Set(v, c.xdg);
        // A std::string cannot be made from a null pointer, so the unset case gets a name of its
        // own.
        const std::string what = c.xdg ? c.xdg : "(unset)";
        EXPECT_EQ(places::DefaultDataDir(), c.data) << what;
        EXPECT_EQ(places::DefaultCacheDir(), c.cache) << what;
        EXPECT_EQ(places::SettingsFile(), c.settings) << what;
    }
    EnvGuard env;
    env.Set("VELMORA_DATA_DIR", "/saves");
    EXPECT_EQ(places::DefaultDataDir(), "/saves");
}

TEST(InstallPlacesTest, AssetsFoundOrTheFoldersLookedInNamed) {
    std::string error;
    // The tests run from the build tree, which plays with the source tree's assets.
    const std::string found = files::FindAssetsDir("", error);
    EXPECT_TRUE(files::HoldsAssets(found)) << error;
    // canonical resolves links and dots, so two spellings of one folder compare equal.
    EXPECT_EQ(std::filesystem::canonical(found),
              std::filesystem::canonical(std::string(VELMORA_SOURCE_DIR) + "/assets"));

    ScratchDir empty;
    // A folder asked for by name is not replaced by another: the source tree's assets were found a
    // moment ago, yet the answer here is empty.
    EXPECT_EQ(files::FindAssetsDir(empty.path(), error), "");
    EXPECT_NE(error.find(empty.path()), std::string::npos) << error;
    EXPECT_EQ(files::FindAssetsDir(found, error), found);
}

TEST(InstallPlacesTest, SettingsFileGivesDefaultsTheCommandLineOverrides) {
    ScratchDir dir;
    const std::string conf = dir.Write("velmora.conf",
                                       "# my settings\n"
                                       "\n"
                                       "device = notch\n"
                                       "  sim = ads.fill=0  \n"
                                       "verbose\n"
                                       "headless = true\n"
                                       "real-time = false\n"
                                       "data-dir = /saves/with = sign # and hash\n");
    std::string error;
    auto args = SettingsArgs(conf, error);
    EXPECT_EQ(error, "");
    // Only the first = splits a line, and a # inside a value belongs to it. A flag set to true
    // becomes a bare option, while real-time = false yields no argument at all.
    EXPECT_EQ(args, (std::vector<std::string>{"--device", "notch", "--sim", "ads.fill=0", "--verbose", "--headless",
                                              "--data-dir", "/saves/with = sign # and hash"}));
    bool help = false;
    auto o = ParseAppOptions(args, error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->screen.width, 1125);
    EXPECT_FALSE(o->sim.adsFill);
    EXPECT_TRUE(o->verbose && o->headless && !o->realTime);

    // Command line arguments go after those of the file, and the later one wins: the width changes
    // from notch's 1125 to phone's 1080.
    args.insert(args.end(), {"--device", "phone", "--sim", "ads.fill=1"});
    o = ParseAppOptions(args, error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->screen.width, 1080);
    EXPECT_TRUE(o->sim.adsFill);

    // No file is no settings.
    EXPECT_TRUE(SettingsArgs(dir.path() + "/absent.conf", error).empty());
    // An empty list comes back both for an absent file and for a bad one; only the error tells
    // them apart.
    EXPECT_EQ(error, "");
}

TEST(InstallPlacesTest, SettingsFileThatDoesNotParseIsNamedWithItsLine) {
    using namespace std::string_literals;
    struct Case {
        // A std::string rather than a char pointer, so that the case with a NUL byte keeps the
        // text after it.
        std::string text;
        const char* where;  // "" when the lines only fail together
        const char* mentions;
    } cases[] = {
        {"device = toaster\n", "line 1", "toaster"},
        {"# fine\n\nbogus = 1\n", "line 3", "bogus"},
        {"device = notch\n= phone\n", "line 2", "NAME = VALUE"},
        {"Device = notch\n", "line 1", "NAME = VALUE"},
        {"--device = notch\n", "line 1", "NAME = VALUE"},
        {"verbose = maybe\n", "line 1", "true or false"},
        {"frames\n", "line 1", "needs a value"},
        {"frames = 0\n", "line 1", "--frames"},
        {"help\n", "line 1", "not a setting"},
        {"safe-area = 0,0,700,1136\n", "line 1", "safe area"},
        {"device = notch\nscreen = 640x1136\n", "", "safe area"},
        {"device = notch\nsim\0 = x\n"s, "line 2", "not text"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string conf = dir.Write("velmora.conf", c.text);
        std::string error;
        EXPECT_TRUE(SettingsArgs(conf, error).empty()) << c.text;
        // rfind from position 0 can match only at the start, so the message has to begin with the
        // file's path.
        EXPECT_EQ(error.rfind(conf, 0), 0u) << c.text << " -> " << error;
        // In the case with an empty where, each line is valid alone and only notch together with
        // the smaller screen fails, so no single line may be blamed.
        if (*c.where) EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
        else EXPECT_EQ(error.find("line"), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    // A folder at the path is an error, unlike a missing file.
    EXPECT_TRUE(SettingsArgs(dir.path(), error).empty());
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}
