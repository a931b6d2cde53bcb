// This file holds JavaScript inside EM_JS/EM_ASM, which the formatter would break.
// clang-format off
#include "platform/web/WebPreferenceStore.h"

#include <emscripten.h>

#include <cstdlib>

// The table travels as a JSON object of strings; JSON.parse and JSON.stringify do the escaping.
EM_JS(char*, velmora_prefs_read, (const char* item), {
    let text = null;
    try { text = window.localStorage.getItem(UTF8ToString(item)); } catch (e) { return 0; }
    if (text === null) text = "{}";
    let obj;
    try { obj = JSON.parse(text); } catch (e) { obj = null; }
    if (obj === null || typeof obj !== "object" || Array.isArray(obj)) {
        // Unreadable: keep it aside for the player rather than overwrite it.
        try { window.localStorage.setItem(UTF8ToString(item) + ".damaged", text); } catch (e) {}
        obj = {};
    }
    const parts = [];
    for (const k of Object.keys(obj)) if (k !== "" && typeof obj[k] === "string") parts.push(k, obj[k]);
    // NUL-separated pairs, a final NUL after the last; no key or value of the game holds a NUL.
    let len = 1;
    for (const s of parts) len += lengthBytesUTF8(s) + 1;
    const ptr = _malloc(len);
    let p = ptr;
    for (const s of parts) { stringToUTF8(s, p, lengthBytesUTF8(s) + 1); p += lengthBytesUTF8(s) + 1; }
    HEAPU8[p] = 0;
    return ptr;
});

EM_JS(int, velmora_prefs_write, (const char* item, const char* pairs, int count), {
    // Only the page that holds the save writes it (web/shell.html says which one does).
    if (Module.velmoraMayWrite && !Module.velmoraMayWrite()) return 0;
    const obj = {};
    let p = pairs;
    for (let i = 0; i < count; ++i) {
        const k = UTF8ToString(p); p += lengthBytesUTF8(k) + 1;
        const v = UTF8ToString(p); p += lengthBytesUTF8(v) + 1;
        obj[k] = v;
    }
    try { window.localStorage.setItem(UTF8ToString(item), JSON.stringify(obj)); } catch (e) { return 0; }
    return 1;
});

WebPreferenceStore::WebPreferenceStore(std::string item) : item_(std::move(item)) {
    char* raw = velmora_prefs_read(item_.c_str());
    // Null means getItem threw; a missing item arrives as an empty table instead. The store then
    // starts empty and works in memory until a Flush succeeds.
    if (!raw) {
        problem_ = "the browser's storage is blocked";
        return;
    }
    // An empty key ends the walk, which is why the reader drops empty keys; an empty value is
    // harmless. For {"a":"1"} p advances by 2, then by 2, and stands on the final NUL.
    for (const char* p = raw; *p;) {
        std::string k(p);
        p += k.size() + 1;
        std::string v(p);
        p += v.size() + 1;
        data_[k] = v;
    }
    // The buffer was allocated by _malloc on the JavaScript side and belongs to this caller.
    std::free(raw);
}

std::string WebPreferenceStore::Get(const std::string& key) {
    auto it = data_.find(key);
    return it == data_.end() ? std::string() : it->second;
}

void WebPreferenceStore::Set(const std::string& key, const std::string& value) {
    auto [it, added] = data_.try_emplace(key, value);
    if (!added) {
        // Storing an equal value leaves dirty_ alone, so it causes no storage write.
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

void WebPreferenceStore::Delete(const std::string& key) { dirty_ |= data_.erase(key) > 0; }

void WebPreferenceStore::DeleteAll() {
    dirty_ |= !data_.empty();
    data_.clear();
}

void WebPreferenceStore::Flush() {
    if (!dirty_) return;
    std::string pairs;
    for (const auto& [k, v] : data_) {
        pairs.append(k).push_back('\0');
        pairs.append(v).push_back('\0');
    }
    // On failure dirty_ stays set, so the next Flush sends the full table again.
    if (velmora_prefs_write(item_.c_str(), pairs.data(), static_cast<int>(data_.size()))) {
        dirty_ = false;
        problem_.clear();
    } else {
        problem_ = "the browser's storage is full or blocked";
    }
}

std::vector<std::pair<std::string, std::string>> WebPreferenceStore::Entries() { return {data_.begin(), data_.end()}; }
// clang-format on
