/*
 * Turns values into JSON text. The string helper returns a quoted, escaped copy, while the array
 * helper streams elements as they are, so text elements need escaping first.
 */
#pragma once
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

// Small helpers for the JSON the programs print.
namespace json {
inline std::string String(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        // Without the cast, UTF-8 bytes could count as negative and be escaped.
        if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += b;
            continue;
        }
        out.push_back(c);
    }
    return out + "\"";
}
template <class T>
void Array(std::ostream& o, const T* v, size_t n) {
    o << "[";
    for (size_t i = 0; i < n; ++i) o << (i ? ", " : "") << v[i];
    o << "]";
}
}  // namespace json
