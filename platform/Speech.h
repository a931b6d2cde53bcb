#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/FrameService.h"

class AccessibleLayer;

// What the accessible layer announces, spoken on the desktop through speech-dispatcher. The
// library, the connection and every spoken text are a thread's: a frame only hands the texts
// over (and allocates nothing on a frame that announces nothing). Without speech-dispatcher the
// game plays on silent, after one line on stderr.
class Speech : public FrameService {
public:
    enum class When {
        Always,          // the player asked for it (--speak)
        IfScreenReader,  // when the desktop's screen reader is on
    };
    // `language`: the game's language code ("de"), asked on the main thread when there is
    // something to say; `warn` takes the one line said when there is no speech.
    Speech(AccessibleLayer& layer, When when, std::function<std::string()> language,
           std::function<void(const std::string&)> warn);
    ~Speech() override;
    void Pump() override;
    // speech-dispatcher's name for a language of the game's ("tw": "zh-TW").
    static std::string SpeechLanguage(const std::string& code);

private:
    void Run();
    struct Item {
        std::string language, text;
    };
    AccessibleLayer& layer_;
    When when_;
    std::function<std::string()> language_;
    std::function<void(const std::string&)> warn_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stop_ = false;
    std::atomic<bool> silent_{false};  // no speech this run: what is announced is dropped
    std::thread thread_;
};

// Whether the desktop's screen reader is on (GNOME's accessibility setting, read through GIO
// when the system has it); false when it cannot be told.
bool DesktopScreenReaderOn();
