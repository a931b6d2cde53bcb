#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The optional settings file: one `NAME = VALUE` per line giving the default of the command-line
// option `--NAME VALUE` (`NAME` alone, or `NAME = true`, for an option without a value). Lines
// starting with '#' and blank lines are skipped. Options given on the command line come after
// these and so win. Which options may be set comes from the option table (app/shell/Options.h).
namespace settings_file {
struct Entry {
    int line = 0;
    std::string name;
    std::optional<std::string> value;
};

// Reads `path`; a missing file is no entries. false with `error` naming the file and line when a
// line does not read (or the file cannot be read).
bool Read(const std::string& path, std::vector<Entry>& out, std::string& error);

// Checks that `args` parse on their own, setting `error` when they do not.
using ArgsCheck = std::function<bool(const std::vector<std::string>& args, std::string& error)>;

// The entries as command-line arguments, each line checked alone with `check` (which is how an
// option without a value is told from one with a value). Empty with `error` naming the file and
// the first line that does not parse, or the file when the lines do not parse together.
std::vector<std::string> ToArgs(const std::string& path, const std::vector<Entry>& entries, const ArgsCheck& check,
                                std::string& error);
}  // namespace settings_file
