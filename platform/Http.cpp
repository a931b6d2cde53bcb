/*
 * Lets a task await a callback-style GET through a shared state; without a client the request is
 * born answered, with an error.
 */
#include "platform/Http.h"

HttpRequest::HttpRequest(Http* http, const std::string& url) : http_(http), state_(std::make_shared<State>()) {
    if (!http_) {
        state_->response.error = "no network on this device";
        state_->arrival.Arrive();
        return;
    }
    // Weak, so a callback that outlives the request writes nothing.
    std::weak_ptr<State> weak = state_;
    id_ = http_->Get(url, [weak](const HttpResponse& r) {
        if (auto s = weak.lock()) {
            s->response = r;
            s->arrival.Arrive();
        }
    });
}

HttpRequest::~HttpRequest() {
    if (http_ && !done()) http_->Cancel(id_);
}
