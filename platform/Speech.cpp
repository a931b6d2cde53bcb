#include "platform/Speech.h"

#include <cstdlib>

#include "platform/Accessible.h"
#include "platform/LateLibrary.h"
#include "platform/speech/Speechd.h"

namespace {
// Texts waiting beyond this are dropped: a speech-dispatcher that stopped answering must not
// make the game hold everything it would have said.
constexpr size_t kMostWaiting = 32;

struct SpeechdApi {
    decltype(&spd_open2) open = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_set_language) setLanguage = nullptr;
    decltype(&spd_close) close = nullptr;
};

bool LoadSpeechd(LateLibrary& lib, SpeechdApi& api) {
    return lib.Open("libspeechd.so.2") && lib.Resolve("spd_open2", api.open) && lib.Resolve("spd_say", api.say) &&
           lib.Resolve("spd_set_language", api.setLanguage) && lib.Resolve("spd_close", api.close);
}

// GIO's settings, as far as one boolean key needs them (the types are GLib's, by their C shapes).
struct GioApi {
    void* (*sourceDefault)() = nullptr;
    void* (*lookup)(void* source, const char* id, int recursive) = nullptr;
    int (*hasKey)(void* schema, const char* key) = nullptr;
    void* (*settingsNew)(void* schema, void* backend, const char* path) = nullptr;
    int (*getBoolean)(void* settings, const char* key) = nullptr;
    void (*schemaUnref)(void* schema) = nullptr;
    void (*objectUnref)(void* object) = nullptr;
    unsigned (*setHandler)(const char* domain, int levels, void (*handler)(const char*, int, const char*, void*),
                           void* data) = nullptr;
    void (*removeHandler)(const char* domain, unsigned id) = nullptr;
};
// GIO's note that it keeps settings in memory, unwanted on a player's terminal (no such settings in the page).
[[maybe_unused]] void Quiet(const char*, int, const char*, void*) {}
}  // namespace

bool DesktopScreenReaderOn() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    static constexpr const char* kSchema = "org.gnome.desktop.a11y.applications";
    static constexpr const char* kKey = "screen-reader-enabled";
    LateLibrary lib;
    GioApi g;
    if (!lib.Open("libgio-2.0.so.0") || !lib.Resolve("g_settings_schema_source_get_default", g.sourceDefault) ||
        !lib.Resolve("g_settings_schema_source_lookup", g.lookup) ||
        !lib.Resolve("g_settings_schema_has_key", g.hasKey) || !lib.Resolve("g_settings_new_full", g.settingsNew) ||
        !lib.Resolve("g_settings_get_boolean", g.getBoolean) ||
        !lib.Resolve("g_settings_schema_unref", g.schemaUnref) || !lib.Resolve("g_object_unref", g.objectUnref) ||
        !lib.Resolve("g_log_set_handler", g.setHandler) || !lib.Resolve("g_log_remove_handler", g.removeHandler))
        return false;
    // Looked up first: GIO ends the process when asked for a schema the system does not have.
    void* source = g.sourceDefault();
    void* schema = source ? g.lookup(source, kSchema, 1) : nullptr;
    if (!schema) return false;
    bool on = false;
    if (g.hasKey(schema, kKey)) {
        // Without the desktop's settings store GIO falls back to memory (the key's default),
        // saying so on stderr: that note is not the player's business.
        constexpr int kMessage = 1 << 5;
        const unsigned handler = g.setHandler("GLib-GIO", kMessage, Quiet, nullptr);
        if (void* settings = g.settingsNew(schema, nullptr, nullptr)) {
            on = g.getBoolean(settings, kKey) != 0;
            g.objectUnref(settings);
        }
        g.removeHandler("GLib-GIO", handler);
    }
    g.schemaUnref(schema);
    return on;
#endif
}

std::string Speech::SpeechLanguage(const std::string& code) {
    if (code == "tw") return "zh-TW";  // the game's code for Traditional Chinese
    return code;
}

Speech::Speech(AccessibleLayer& layer, When when, std::function<std::string()> language,
               std::function<void(const std::string&)> warn)
    : layer_(layer), when_(when), language_(std::move(language)), warn_(std::move(warn)) {
    thread_ = std::thread([this] { Run(); });
}

Speech::~Speech() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Speech::Pump() {
    std::vector<std::string>& said = layer_.announcements();
    if (said.empty()) return;
    if (!silent_.load(std::memory_order_relaxed)) {
        const std::string language = SpeechLanguage(language_ ? language_() : std::string());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::string& text : said) {
                if (queue_.size() >= kMostWaiting) queue_.pop_front();
                queue_.push_back(Item{language, std::move(text)});
            }
        }
        wake_.notify_one();
    }
    said.clear();
}

void Speech::Run() {
    auto quit = [this](const std::string& why) {
        silent_ = true;
        if (!why.empty() && warn_) warn_(why);
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    };
    if (when_ == When::IfScreenReader && !DesktopScreenReaderOn()) return quit("");
    LateLibrary lib;
    SpeechdApi spd;
    if (!LoadSpeechd(lib, spd)) return quit("no speech: " + lib.error() + " (install speech-dispatcher)");
    // Connects (starting speech-dispatcher if it is not running): seconds at worst, on this thread.
    // Started when not running, unless a socket of its own was named (SPEECHD_ADDRESS): that
    // one is somebody else's to start.
    const int autospawn = std::getenv("SPEECHD_ADDRESS") ? 0 : 1;
    char* error = nullptr;
    SPDConnection* connection = spd.open("velmora", "main", nullptr, kSpdModeSingle, nullptr, autospawn, &error);
    if (!connection) {
        std::string why = error ? error : "";
        std::free(error);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        return quit("no speech: speech-dispatcher cannot be reached" + (why.empty() ? "" : " (" + why + ")"));
    }
    std::string language;
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // What was announced before the end is still said.
            if (queue_.empty()) break;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!item.language.empty() && item.language != language) {
            spd.setLanguage(connection, item.language.c_str());
            language = item.language;
        }
        // Queued behind what is being said, never cutting it short.
        if (spd.say(connection, kSpdMessage, item.text.c_str()) < 0) {
            spd.close(connection);
            return quit("no speech: speech-dispatcher stopped answering");
        }
    }
    spd.close(connection);
}
