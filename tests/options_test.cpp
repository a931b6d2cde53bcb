// The option table is the one list of the game's options: the parser, --help, the settings file
// and the README's table of options all follow it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/shell/Options.h"
#include "app/shell/SettingsFile.h"

namespace {
// The README's options table: each option its first column names, with the word after it ("" for none).
std::map<std::string, std::string> ReadmeOptions() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    std::map<std::string, std::string> out;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line == "| option | meaning |") {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        // Each `--name VALUE` (or `--name [--other]`) in the first column.
        for (size_t b = first.find('`'); b != std::string::npos; b = first.find('`', b + 1)) {
            const size_t e = first.find('`', b + 1);
            std::istringstream words(first.substr(b + 1, e - b - 1));
            b = e;
            std::string name, word;
            words >> name;
            std::string value;
            while (words >> word) {
                if (word.front() == '[') {
                    out[word.substr(1, word.size() - 2)] = "";
                } else {
                    value = word;
                }
            }
            out[name] = value;
        }
    }
    return out;
}
}  // namespace

TEST(OptionTable, TheReadmeTableNamesEveryOptionWithItsValue) {
    const auto readme = ReadmeOptions();
    ASSERT_FALSE(readme.empty()) << "no options table in README.md";
    for (const Option& o : OptionTable()) {
        auto it = readme.find(o.name);
        ASSERT_NE(it, readme.end()) << o.name << " is missing from README's table of options";
        EXPECT_EQ(it->second, o.value ? o.value : "") << o.name;
    }
    for (const auto& [name, value] : readme) EXPECT_NE(FindOption(name), nullptr) << name << " in README is no option";
}

// The manual page names every option --help shows.
TEST(OptionTable, TheManualPageNamesEveryOption) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/dist/man/velmora.6");
    std::stringstream page;
    page << in.rdbuf();
    ASSERT_FALSE(page.str().empty()) << "no dist/man/velmora.6";
    for (const Option& o : OptionTable()) {
        if (!o.help) continue;
        std::string escaped;  // roff writes each hyphen as \-
        for (const char* c = o.name; *c; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(page.str().find(escaped), std::string::npos) << o.name << " is missing from velmora(6)";
    }
}

TEST(OptionTable, TheHelpShowsEachListedOptionAndParsesWhatItShows) {
    const std::string usage = AppUsage();
    for (const Option& o : OptionTable()) {
        if (!o.help) continue;
        const std::string shown = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "") + " ";
        EXPECT_NE(usage.find(shown), std::string::npos) << o.name;
    }
    // An option that takes a value says so when it has none; one that takes none leaves the next word alone.
    for (const Option& o : OptionTable()) {
        std::string error;
        bool help = false;
        if (o.value) {
            EXPECT_FALSE(ParseAppOptions({o.name}, error, help)) << o.name;
            EXPECT_EQ(error, std::string(o.name) + " needs a value");
        } else {
            auto parsed = ParseAppOptions({o.name, "--no-such"}, error, help);
            if (help || (parsed && parsed->version)) continue;  // the options after it are not read
            EXPECT_EQ(error, "unknown option '--no-such'") << o.name;
        }
    }
}

TEST(OptionTable, TheSettingsFileTakesTheSettingsAndRefusesTheRest) {
    const auto dir = std::filesystem::temp_directory_path() / ("velmora_options_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string conf = (dir / "velmora.conf").string();
    for (const Option& o : OptionTable()) {
        const std::string name = std::string(o.name).substr(2);
        std::ofstream(conf) << name << (o.value ? " = x" : "") << "\n";
        std::vector<settings_file::Entry> entries;
        std::string error;
        const bool read = settings_file::Read(conf, entries, error);
        EXPECT_EQ(read, o.setting) << name << ": " << error;
        if (!o.setting) {
            EXPECT_NE(error.find("'" + name + "' is not a setting"), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(dir);
}
