/*
 * Switches the game to a language: its catalog, its fallback font and its rules for text direction
 * and line breaking. UseLanguage installs the catalog or falls back to English, so callers pass
 * the resulting tr::Lang(), not the requested code, to UseLanguageFace, which also applies the
 * rules. Both search folders derived from LocaleCandidates. ICU works in UTF-16 while the
 * renderer's callbacks speak in UTF-8 byte offsets, so both callbacks convert through ToUtf16.
 */
#include "app/game/GameLanguage.h"

#include <filesystem>
#include <memory>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#endif

#include "InstallPaths.h"
#include "Scripts/Translation.h"
#include "platform/Files.h"
#include "platform/sdl/SdlText.h"

// The order is the preference, since UseLanguage stops at the first folder that has the file.
std::vector<std::string> LocaleCandidates() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::string exeDir = files::ExecutableDir();
    // Both paths are resolved and end in a slash before the prefix test, so that a program in
    // /src/build2 is not taken for one in /src/build.
    const std::string build = std::filesystem::weakly_canonical(install_paths::kBuildDir, ec).string() + "/";
    const std::string exe = exeDir.empty() ? "" : std::filesystem::weakly_canonical(exeDir, ec).string() + "/";
    if (!exe.empty() && exe.compare(0, build.size(), build) == 0)
        out.push_back(files::Join(install_paths::kBuildDir, "locale"));
    // share/velmora holds the assets, share/locale the catalogs.
    if (!exeDir.empty()) out.push_back(files::Join(files::Join(exeDir, install_paths::kBinToAssets), "../locale"));
    out.push_back(files::Join(install_paths::kAssetsDir, "../locale"));
    return out;
}

#ifndef __EMSCRIPTEN__
namespace {
// A text as ICU takes it, with the byte of the UTF-8 text each UTF-16 unit starts (and its end).
struct Utf16 {
    icu::UnicodeString text;
    // One entry longer than the text, so the end of a range can be looked up like its start. An
    // "a" followed by a four-byte emoji is three units and gives 0, 1, 1, 5: both halves of a
    // surrogate pair map to the character's first byte.
    std::vector<uint32_t> bytes;
};
Utf16 ToUtf16(std::string_view s) {
    Utf16 u;
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        // A malformed sequence decodes as negative and becomes the replacement character, which
        // keeps the byte map in step with the text.
        u.text.append(c < 0 ? 0xfffd : c);
        while (u.bytes.size() < static_cast<size_t>(u.text.length())) u.bytes.push_back(static_cast<uint32_t>(at));
    }
    u.bytes.push_back(static_cast<uint32_t>(s.size()));
    return u;
}

// Any character that runs right to left, or a mark that makes its neighbours do so.
bool HasRightToLeft(std::string_view s) {
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if ((c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfeff) ||
            c == 0x200f || c == 0x202b || c == 0x202e || c == 0x2067 || (c >= 0x10800 && c <= 0x10fff) ||
            (c >= 0x1e800 && c <= 0x1efff))
            return true;
    }
    return false;
}

// Appends the line's runs from left to right as drawn, each as a byte range in logical order. With
// a right-to-left base, "abc", a space and three two-byte Hebrew letters give bytes 3 to 10 right
// to left, then 0 to 3 left to right.
void BidiRuns(std::string_view line, bool rtl, std::vector<DirectionalRun>& runs) {
    if (!rtl && !HasRightToLeft(line)) return;  // one run left to right
    const Utf16 u = ToUtf16(line);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(u.text.length(), 0, &status);
    // Level 1 forces a right-to-left base; otherwise the first strongly directional character
    // decides, with left to right when there is none. ICU keeps a pointer to the text, so `u` has
    // to outlive `bidi`.
    ubidi_setPara(bidi, u.text.getBuffer(), u.text.length(), rtl ? 1 : UBIDI_DEFAULT_LTR, nullptr, &status);
    const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        int32_t start = 0, length = 0;
        const UBiDiDirection d = ubidi_getVisualRun(bidi, i, &start, &length);
        runs.push_back(
            {u.bytes[static_cast<size_t>(start)], u.bytes[static_cast<size_t>(start + length)], d == UBIDI_RTL});
    }
    // A failure partway would leave only some of the runs, and the rest of the line would not be
    // drawn from them.
    if (U_FAILURE(status)) runs.clear();  // drawn in logical order
    ubidi_close(bidi);
}
}  // namespace
#endif

void UseLanguageRules(const std::string& code) {
    // Starts from fresh rules each time, so going from Thai to English also drops the Thai line
    // breaker.
    TextRules rules;
#ifndef __EMSCRIPTEN__
    rules.rtl = tr::RightToLeft(code);
    rules.visualRuns = BidiRuns;
    // Thai, Chinese and Japanese put no spaces between words: a line breaks where ICU's
    // dictionaries and the line-breaking rules of the language say it may.
    const char* locale = code == "th"   ? "th"
                         : code == "ja" ? "ja"
                         : code == "zh" ? "zh"
                         : code == "tw" ? "zh_TW"
                                        : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::BreakIterator> lines(
        locale ? icu::BreakIterator::createLineInstance(icu::Locale(locale), status) : nullptr);
    if (lines && U_SUCCESS(status)) {
        // The iterator holds its text and position, and copies of the callback share it, so one
        // paragraph must finish before another starts. Shared ownership keeps both objects alive
        // as long as a copy of the callback exists.
        auto mutex = std::make_shared<std::mutex>();
        rules.lineBreaks = [lines, mutex](std::string_view paragraph, std::vector<uint32_t>& breaks) {
            const Utf16 u = ToUtf16(paragraph);
            std::lock_guard<std::mutex> lock(*mutex);
            lines->setText(u.text);
            // Starts after position 0, which is therefore not reported, and ends with the
            // paragraph's end. Two ideographs of three bytes each give breaks at 3 and 6.
            for (int32_t k = lines->next(); k != icu::BreakIterator::DONE; k = lines->next())
                breaks.push_back(u.bytes[static_cast<size_t>(k)]);
        };
    }
#else
    (void)code;
#endif
    SetTextRules(std::move(rules));
}

void UseLanguageFace(const std::string& code) {
    UseLanguageRules(code);
    struct Face {
        const char *lang, *script;
        bool rtl;
    };
    static constexpr Face kFaces[] = {{"ja", "", false}, {"ko", "", false},     {"zh", "", false},
                                      {"tw", "", false}, {"th", "Thai", false}, {"ar", "Arab", true}};
    std::vector<FallbackFace> faces;
    std::error_code ec;
    for (const Face& f : kFaces) {
        // Needs an exact code, so "ar-XB" gets right-to-left rules but no fallback face.
        if (code != f.lang) continue;
        const std::string name = "velmora-" + code + ".otf";
        std::vector<std::string> dirs;
        // Fonts sit beside the locale folder: share/locale leads to share/fonts. These folders are
        // tried before the assets' own Fonts.
        for (const std::string& locale : LocaleCandidates()) dirs.push_back(files::Join(locale, "../fonts"));
        const std::string exeDir = files::ExecutableDir();
        if (!exeDir.empty()) dirs.push_back(files::Join(files::Join(exeDir, install_paths::kBinToAssets), "Fonts"));
        dirs.push_back(files::Join(install_paths::kAssetsDir, "Fonts"));
        for (const std::string& d : dirs)
            if (std::filesystem::is_regular_file(files::Join(d, name), ec)) {
                faces.push_back({files::Join(d, name), f.script, f.rtl});
                break;
            }
    }
    // Called with an empty list too, which clears the face of the previous language.
    SetFallbackFaces(std::move(faces));
}

bool UseLanguage(const std::string& code, std::string* why) {
    if (code.empty() || code == "en") {
        tr::Use(Catalog(), "en");
        return true;
    }
    std::string reason = "no catalog for '" + code + "'";
    for (const std::string& dir : LocaleCandidates()) {
        std::string bytes, readWhy;
        const std::string path = files::Join(dir, code + "/LC_MESSAGES/velmora.mo");
        const files::ReadResult r = files::Read(path, bytes, 4 << 20, &readWhy, files::Links::Follow);
        // Only a missing file moves the search on. One that exists but cannot be read or parsed
        // ends it, so the reason names that file instead of a later folder hiding the problem.
        if (r == files::ReadResult::Missing) continue;
        Catalog c;
        if (r == files::ReadResult::Ok && c.Load(bytes, &readWhy)) {
            tr::Use(std::move(c), code);
            return true;
        }
        reason = path + ": " + readWhy;
        break;
    }
    // Replaces the earlier language as well, so that after a failure texts and tr::Lang() agree on
    // English.
    tr::Use(Catalog(), "en");
    if (why) *why = reason;
    return false;
}
