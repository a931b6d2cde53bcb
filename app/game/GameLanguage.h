#pragma once
#include <string>
#include <vector>

// The folders a language's compiled catalog (<dir>/<code>/LC_MESSAGES/velmora.mo) is looked for
// in: the build tree's for a program run from it, then beside the installed assets.
std::vector<std::string> LocaleCandidates();
// The game speaks `code` from here on: its catalog is read from the first folder holding it.
// English, or a language whose catalog is missing or unreadable, draws the English texts
// (`why` says which it was when not English).
bool UseLanguage(const std::string& code, std::string* why = nullptr);
// The face a language's script needs beside the text font (subset at build to its catalog's
// characters), as the text renderer's fallback; none for the languages the text font covers.
// Sets the language's rules too (UseLanguageRules).
void UseLanguageFace(const std::string& code);
// The text renderer's rules for the language (ICU's, where the build has it): lines ordered by the
// bidi algorithm (right to left at base for ar and ar-XB), Thai, Chinese and Japanese broken by
// ICU's line break iterator.
void UseLanguageRules(const std::string& code);
