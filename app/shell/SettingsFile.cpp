/*
 * Turns a small text file into command-line arguments in two passes. Read cuts the text into
 * entries, judging only the form of each line and whether its name may be set; ToArgs then asks
 * the caller's check whether an entry is an option with a value or a bare one. The entries are all
 * that passes between the two, and each carries its line number so that ToArgs can still name the
 * line. Both stop at the first thing wrong.
 */
#include "app/shell/SettingsFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell/Options.h"
#include "platform/Files.h"

namespace settings_file {
namespace {
// Dropping '\r' lets a file with Windows line ends read the same, since getline leaves that
// character on the line.
std::string Trim(const std::string& s) {
    const char* ws = " \t\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The leading letter rule refuses names written with their dashes, as in `--name`. The cast is
// needed because islower is undefined for a negative char.
bool ValidName(const std::string& n) {
    if (n.empty() || !std::islower(static_cast<unsigned char>(n[0]))) return false;
    for (unsigned char c : n)
        if (!std::islower(c) && !std::isdigit(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

// Only these exact lower-case spellings count: `True` is neither true nor false, and ToArgs
// reports it.
bool IsTrue(const std::string& v) { return v == "true" || v == "yes" || v == "on" || v == "1"; }
bool IsFalse(const std::string& v) { return v == "false" || v == "no" || v == "off" || v == "0"; }
}  // namespace

namespace {
constexpr size_t kMaxBytes = 1u << 20;  // far above any settings file
}  // namespace

bool Read(const std::string& path, std::vector<Entry>& out, std::string& error) {
    out.clear();
    if (path.empty()) return true;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Other status errors fall through to the read below. The error code is passed so that status
    // does not throw.
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() == std::filesystem::file_type::directory) {
        error = path + ": is a folder, not a settings file";
        return false;
    }
    // Read whole and bounded, never waited on: a FIFO or a device in its place is refused at once.
    std::string text, why;
    switch (files::Read(path, text, kMaxBytes, &why, files::Links::Follow)) {
        case files::ReadResult::Ok: break;
        // The file can vanish between the status call and this read; that still means no entries.
        case files::ReadResult::Missing: return true;
        case files::ReadResult::Failed: error = path + ": cannot be read (" + why + ")"; return false;
        default: error = path + ": " + why; return false;
    }
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        const std::string where = path + " line " + std::to_string(n) + ": ";
        if (raw.find('\0') != std::string::npos) {
            error = where + "not text";
            return false;
        }
        std::string line = Trim(raw);
        // '#' counts only at the start: `a = b # c` has the value `b # c`.
        if (line.empty() || line[0] == '#') continue;
        Entry e;
        e.line = n;
        // The first '=' splits, so `a = b=c` gives `a` and `b=c`. With no '=' the whole line is
        // the name and the value stays unset, which differs from `a =`, whose value is set but
        // empty.
        size_t eq = line.find('=');
        e.name = Trim(line.substr(0, eq));
        if (eq != std::string::npos) e.value = Trim(line.substr(eq + 1));
        if (!ValidName(e.name)) {
            error = where + "expected NAME = VALUE with the name of a command-line option, got '" + line + "'";
            return false;
        }
        // Options that make a run do something else than play are for the command line only.
        if (const Option* option = FindOption("--" + e.name); option && !option->setting) {
            error = where + "'" + e.name + "' is not a setting";
            return false;
        }
        // A name the option table does not know gets this far; ToArgs's check is what judges it.
        out.push_back(std::move(e));
    }
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

std::vector<std::string> ToArgs(const std::string& path, const std::vector<Entry>& entries, const ArgsCheck& check,
                                std::string& error) {
    std::vector<std::string> args;
    for (const Entry& e : entries) {
        const std::string option = "--" + e.name;
        std::string why;
        // Tried with its value first, so an option that takes one keeps `true` as plain text
        // instead of being taken for a bare option.
        if (e.value && check({option, *e.value}, why)) {
            args.push_back(option);
            args.push_back(*e.value);
            continue;
        }
        // An option without a value: `NAME`, `NAME = true` or `NAME = false`.
        std::string flagWhy;
        const bool flag = check({option}, flagWhy);
        if (flag && (!e.value || IsTrue(*e.value))) {
            args.push_back(option);
            continue;
        }
        // Off is said by adding no argument. The value is set here, because a bare option without
        // one was handled just above.
        if (flag && IsFalse(*e.value)) continue;
        error = path + " line " + std::to_string(e.line) + ": " +
                (flag      ? e.name + " is on or off: give true or false, got '" + *e.value + "'"
                 : e.value ? why
                           : flagWhy);
        return {};
    }
    std::string why;
    // Lines that pass alone may still clash with each other, and then no single line can be named.
    if (!check(args, why)) {
        error = path + ": " + why;
        return {};
    }
    return args;
}
}  // namespace settings_file
