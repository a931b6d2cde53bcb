/*
 * Shares the request's state with its callback through a weak pointer, so a late answer finds
 * nothing to write to. Without an Http the request starts out done, with an error.
 */
#include "platform/Http.h"

HttpRequest::HttpRequest(Http* http, const std::string& url) : http_(http), state_(std::make_shared<State>()) {
    if (!http_) {
        state_->done = true;
        state_->response.error = "no network on this device";
        return;
    }
    std::weak_ptr<State> weak = state_;
    id_ = http_->Get(url, [weak](const HttpResponse& r) {
        if (auto s = weak.lock()) {
            s->response = r;
            s->done = true;
        }
    });
}

HttpRequest::~HttpRequest() {
    if (http_ && !state_->done) http_->Cancel(id_);
}
