#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

// The game's texts in the player's language. English is the source: each text is looked up by
// its English words (and a context where one English text needs two translations) in a compiled
// gettext catalog (.mo); a text the catalog lacks, or no catalog at all, draws as English.
class Catalog {
public:
    // Reads a .mo file's bytes; false, with the reason and the catalog left empty, when they are not one.
    bool Load(std::string_view mo, std::string* why = nullptr);
    // The translation, or null when the catalog has none.
    const std::string* Find(std::string_view context, std::string_view msgid) const;
    size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::string> entries_;  // "context\x04msgid" or "msgid"
};

namespace tr {
// The catalog the texts are drawn from, and its language's code ("en" with none).
void Use(Catalog catalog, std::string lang);
const std::string& Lang();
// The sixteen languages the game speaks, by the codes Game::Language() gives, and the pseudo-languages.
bool Known(std::string_view code);
// The pseudo-languages made from the English for testing fit (en-XA: accented, longer, bracketed)
// and direction (ar-XB: the English mirrored right to left); never the system's language.
bool Pseudo(std::string_view code);
// The language's paragraphs run right to left.
bool RightToLeft(std::string_view code);
// How the player's numbers are written ("1.234.567"); none keeps the game's own grouping (English).
void UseNumbers(std::function<std::string(int64_t)> format);
const std::function<std::string(int64_t)>& Numbers();
// The code of a system's language name ("German": "de"); "en" for any other.
std::string CodeOf(std::string_view systemLanguage);
}  // namespace tr

// The player's words for an English text: every drawn text goes through here (xgettext's keywords).
std::string Tr(const std::string& msgid);
std::string TrC(const char* context, const std::string& msgid);
// Marks a text in a table for the catalog; it is translated where it is drawn.
constexpr const char* N_(const char* msgid) { return msgid; }
// Puts values into a pattern's {0}, {1}, ... (a translation may order them its own way).
std::string Fill(std::string pattern, std::initializer_list<std::string> values);
