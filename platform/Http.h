#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/FrameService.h"
#include "platform/tasks/Task.h"

// What one GET came back with. `ok` only for a complete body with a 2xx status.
struct HttpResponse {
    bool ok = false;
    long status = 0;  // HTTP status, 0 when no answer came
    std::string body;
    std::string error;  // why it failed, for the debug log
};

// Bounds every request stays within.
struct HttpLimits {
    long totalMs = 15000;       // the whole transfer
    long connectMs = 8000;      // reaching the server
    size_t maxBody = 4u << 20;  // bytes of body
};

// HTTP GET for the game. Transfers make progress in Pump, called at the start of each frame, and
// never block it; a request's callback runs from Pump on the main thread, once.
class Http : public FrameService {
public:
    using Id = uint64_t;
    using Done = std::function<void(const HttpResponse&)>;
    // Starts a GET; the callback always runs later, from Pump, also for a URL refused at once.
    virtual Id Get(const std::string& url, Done done) = 0;
    // Drops a request; its callback never runs.
    virtual void Cancel(Id id) = 0;
    // Requests started and not yet answered.
    virtual size_t InFlight() const = 0;
};

// One GET as a resumable task waits for it: `const HttpResponse& r = co_await request;` sleeps
// until the client's Pump delivers the answer. Dropping the object (the task ended or was
// destroyed) cancels the transfer.
class HttpRequest {
public:
    HttpRequest(Http* http, const std::string& url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    bool done() const { return state_->arrival.arrived(); }
    const HttpResponse& response() const { return state_->response; }

    bool await_ready() const noexcept { return done(); }
    void await_suspend(vco::coroutine_handle<> h) { state_->arrival.await_suspend(h); }
    const HttpResponse& await_resume() const noexcept { return state_->response; }

private:
    struct State {
        HttpResponse response;
        Arrival arrival;
    };
    Http* http_;
    Http::Id id_ = 0;
    std::shared_ptr<State> state_;
};
