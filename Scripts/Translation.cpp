/*
 * Parses compiled gettext catalogs into a hash map and answers text lookups from one process-wide
 * catalog. A loaded Catalog is moved in through tr::Use together with its language code; from then
 * on Tr and TrC search it and return the English they were given when it has no match. The
 * catalog, the language code and the number formatter live in function-local statics without a
 * lock, so switching language must not overlap with lookups on another thread.
 */
#include "Scripts/Translation.h"

#include <cstdint>
#include <cstring>

namespace {
// The .mo layout: a header of 32-bit words (either byte order, told by the magic number), then
// tables of (length, offset) pairs pointing at the original and the translated strings.
constexpr uint32_t kMagic = 0x950412de, kSwapped = 0xde120495;

// Bounds-checked access to the file's bytes. The views it hands out point into those bytes, so
// they must be copied before the buffer goes away.
struct Reader {
    std::string_view bytes;
    bool swap = false;
    bool Word(size_t at, uint32_t& out) const {
        // Tests the offset before subtracting: the sizes are unsigned, and an offset past the end
        // would otherwise wrap to a huge remainder.
        if (at > bytes.size() || bytes.size() - at < 4) return false;
        uint32_t w;
        // Copied rather than cast, since an offset taken from the file need not be aligned.
        std::memcpy(&w, bytes.data() + at, 4);
        out = swap ? __builtin_bswap32(w) : w;
        return true;
    }
    bool String(uint32_t table, uint32_t i, std::string_view& out) const {
        uint32_t len, off;
        // Each pair takes 8 bytes, so with a table at 28, entry 2 has its length at 44 and its
        // offset at 48.
        const size_t at = static_cast<size_t>(table) + static_cast<size_t>(i) * 8;
        if (!Word(at, len) || !Word(at + 4, off)) return false;
        if (off > bytes.size() || bytes.size() - off < len) return false;
        out = bytes.substr(off, len);
        return true;
    }
};

Catalog& CurrentCatalog() {
    static Catalog c;
    return c;
}
std::string& CurrentLang() {
    static std::string l = "en";
    return l;
}
}  // namespace

bool Catalog::Load(std::string_view mo, std::string* why) {
    entries_.clear();
    auto fail = [&](const char* reason) {
        entries_.clear();
        if (why) *why = reason;
        return false;
    };
    Reader r{mo};
    uint32_t magic, revision, count, originals, translations;
    if (!r.Word(0, magic) || (magic != kMagic && magic != kSwapped)) return fail("not a compiled catalog (.mo)");
    // Set only after the magic word has been read unswapped; the words after it depend on it.
    r.swap = magic == kSwapped;
    if (!r.Word(4, revision) || (revision >> 16) > 1) return fail("a catalog revision this game does not read");
    if (!r.Word(8, count) || !r.Word(12, originals) || !r.Word(16, translations)) return fail("a truncated catalog");
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view id, text;
        if (!r.String(originals, i, id) || !r.String(translations, i, text))
            return fail("a catalog entry out of bounds");
        if (id.empty()) continue;  // the header
        // Plural forms: the singular stands for the entry (the game has none today).
        id = id.substr(0, id.find('\0'));
        text = text.substr(0, text.find('\0'));
        // An untranslated entry is left out so that Find gives null and the English is drawn. For
        // a repeated id, emplace keeps the first translation.
        if (!text.empty()) entries_.emplace(std::string(id), std::string(text));
    }
    return true;
}

// Builds the key as the file stores it: context "menu" and msgid "Play" give "menu\x04Play". The
// pointer leads into the map, so it is good only until the catalog is reloaded or replaced.
const std::string* Catalog::Find(std::string_view context, std::string_view msgid) const {
    if (entries_.empty()) return nullptr;
    std::string key;
    if (!context.empty()) key.append(context).push_back('\x04');
    key.append(msgid);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

namespace tr {
void Use(Catalog catalog, std::string lang) {
    CurrentCatalog() = std::move(catalog);
    CurrentLang() = lang.empty() ? "en" : std::move(lang);
}
const std::string& Lang() { return CurrentLang(); }
namespace {
std::function<std::string(int64_t)>& CurrentNumbers() {
    static std::function<std::string(int64_t)> f;
    return f;
}
}  // namespace
void UseNumbers(std::function<std::string(int64_t)> format) { CurrentNumbers() = std::move(format); }
const std::function<std::string(int64_t)>& Numbers() { return CurrentNumbers(); }
bool Known(std::string_view code) {
    for (const char* c :
         {"ar", "zh", "tw", "fr", "de", "id", "it", "ja", "ko", "pt", "ru", "es", "th", "tr", "vi", "en"})
        if (code == c) return true;
    return Pseudo(code);
}
bool Pseudo(std::string_view code) { return code == "en-XA" || code == "ar-XB"; }
bool RightToLeft(std::string_view code) { return code == "ar" || code == "ar-XB"; }
// Matches the whole name, case included. English has no row and gets its code from the final
// return.
std::string CodeOf(std::string_view systemLanguage) {
    static const std::pair<const char*, const char*> kCodes[] = {
        {"Arabic", "ar"},   {"Chinese", "zh"}, {"ChineseSimplified", "zh"}, {"ChineseTraditional", "tw"},
        {"French", "fr"},   {"German", "de"},  {"Indonesian", "id"},        {"Italian", "it"},
        {"Japanese", "ja"}, {"Korean", "ko"},  {"Portuguese", "pt"},        {"Russian", "ru"},
        {"Spanish", "es"},  {"Thai", "th"},    {"Turkish", "tr"},           {"Vietnamese", "vi"},
    };
    for (auto& [name, code] : kCodes)
        if (systemLanguage == name) return code;
    return "en";
}
}  // namespace tr

std::string Tr(const std::string& msgid) {
    const std::string* t = CurrentCatalog().Find({}, msgid);
    return t ? *t : msgid;
}

std::string TrC(const char* context, const std::string& msgid) {
    // A null context looks up the bare msgid, just as Tr does.
    const std::string* t = CurrentCatalog().Find(context ? context : "", msgid);
    return t ? *t : msgid;
}

// Replaces each mark wherever it occurs, one value at a time: "{1} of {0}" with "5" and "2"
// becomes "2 of 5". A mark without a value stays in the text.
std::string Fill(std::string pattern, std::initializer_list<std::string> values) {
    size_t i = 0;
    for (const std::string& v : values) {
        const std::string mark = "{" + std::to_string(i++) + "}";
        // The search resumes after the inserted value, so a value containing its own mark cannot
        // make the loop run forever.
        for (size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + v.size()))
            pattern.replace(at, mark.size(), v);
    }
    return pattern;
}
