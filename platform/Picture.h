#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/FrameService.h"
#include "platform/Resources.h"
#include "platform/tasks/Task.h"

// Pictures that come from outside the assets (downloads, the cache): PNG and JPEG only.
namespace picture {
inline constexpr int kMaxSide = 4096;

enum class Format { Unknown, Png, Jpeg };
// The format and pixel size a file's header declares, read without decoding. Unknown when the
// bytes are neither a PNG nor a JPEG or the header is cut short.
Format Peek(const std::string& bytes, int& width, int& height);
// The most pixels a picture is shown with, each way (0: any): a bigger one is decoded to fit.
struct Fit {
    int width = 0, height = 0;
};
// The size a width × height picture is decoded at within `fit`: its own, or the largest of its
// shape that fits.
void FitSize(int width, int height, Fit fit, int& outWidth, int& outHeight);
// Decodes a PNG or JPEG, to its FitSize (averaged down as it is read, never whole at its own size
// where the picture is read row by row). Refused before decoding: another format, a declared size
// above kMaxSide in either direction, a file cut short. nullptr with `why` set.
std::shared_ptr<Sprite> Decode(const std::string& bytes, std::string& why, const std::string& path = "", Fit fit = {});
bool EncodePng(const Sprite& sprite, std::string& out);
bool EncodeJpeg(const Sprite& sprite, int quality, std::string& out);
// The same of a surface of pixels (an SDL_Surface): PNG, or JPEG at `quality` when not `png`.
bool EncodeSurface(void* surface, bool png, int quality, std::string& out);

enum class Recode { None, Png, Jpeg };
// A picture decoded, and re-encoded for a cache when asked, away from the frame loop: on a thread
// of its own (Platform::pictureThreads). A task waits for it with `co_await job;`, woken by the
// jobs' service (Jobs()) once the thread is done. The results are read on the frame loop's thread
// once done() is true; the thread touches nothing else. Ending the job early waits for its thread.
class Job {
public:
    // With `cacheFile`, the re-encoded file is also written there (folder made, replaced whole) on
    // the job's thread, so its sync to disk never holds a frame. The picture is decoded to `fit`;
    // the re-encoded file keeps its own size.
    Job(std::string bytes, std::string path = "", Recode recode = Recode::None, int quality = 75,
        std::string cacheFile = "", Fit fit = {});
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    bool done() const;
    // Jobs of the process whose results have not been picked up yet (a scripted session waits for
    // them as it does for the network).
    static int Running();
    // Once done: the picture, or null with the reason in why().
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    const std::string& why() const { return why_; }
    // Once done: the re-encoded file, empty when none was asked or it could not be made.
    const std::string& encoded() const { return encoded_; }
    // Once done, with a cache file asked for: whether it was written, else why not.
    bool cached() const { return cached_; }
    const std::string& cacheWhy() const { return cacheWhy_; }

    // A job on a thread is always picked up by the jobs' service at the start of a frame, never
    // in the middle of its task's step: when the task goes on does not hang on the thread's speed.
    bool await_ready() const { return !thread_.joinable() && done(); }
    void await_suspend(vco::coroutine_handle<> h);
    void await_resume() const { done(); }

private:
    friend class JobService;
    void Run();
    std::string bytes_, path_, cacheFile_;
    Fit fit_;
    Recode recode_;
    int quality_;
    std::shared_ptr<Sprite> sprite_;
    std::string why_, encoded_, cacheWhy_;
    bool cached_ = false;
    std::atomic<bool> done_{false};
    mutable bool counted_ = true;  // in Running() until done() has been seen true
    bool awaited_ = false;         // a task sleeps on it: in the jobs' service's list
    Arrival arrival_;
    std::thread thread_;
};

// Wakes the tasks that wait for jobs, on the frame loop's thread, once their jobs are done: one of
// the platform's services (Platform::services), which a program pumping its frames installs.
FrameService& Jobs();
}  // namespace picture
