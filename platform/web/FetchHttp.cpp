// This file holds JavaScript inside EM_JS/EM_ASM, which the formatter would break.
// clang-format off
#include "platform/web/FetchHttp.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <set>

namespace {
// Live instances: an answer for one that is gone is dropped.
std::set<FetchHttp*>& Live() {
    static std::set<FetchHttp*> s;
    return s;
}
// Travels with a request as its userData. Get allocates it and Answered deletes it, so it can
// outlive both the pending entry and the FetchHttp.
struct Tag {
    FetchHttp* owner;
    Http::Id id;
};

// The hostname carries no port, so a page at localhost:8000 counts as local.
EM_JS(int, velmora_page_is_local, (), {
    const h = window.location.hostname;
    return h === "127.0.0.1" || h === "localhost" ? 1 : 0;
});
}  // namespace

FetchHttp::FetchHttp(HttpLimits limits) : limits_(limits) { Live().insert(this); }

FetchHttp::~FetchHttp() {
    Live().erase(this);
    for (auto& [id, p] : pending_)
        if (p.fetch) emscripten_fetch_close(p.fetch);  // aborts; its callbacks find no owner
}

// Returns the id at once and never calls done itself: each outcome, a refusal included, waits in
// answered_ until Pump.
Http::Id FetchHttp::Get(const std::string& url, Done done) {
    const Id id = next_++;
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0 && velmora_page_is_local();
    if (!https && !http) {
        HttpResponse r;
        r.error = "refused: only https addresses are fetched";
        answered_.push_back({id, std::move(done), std::move(r)});
        return id;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(limits_.totalMs);
    attr.userData = new Tag{this, id};
    attr.onsuccess = &FetchHttp::Answered;
    attr.onerror = &FetchHttp::Answered;
    pending_[id].done = std::move(done);
    pending_[id].fetch = emscripten_fetch(&attr, url.c_str());
    return id;
}

void FetchHttp::Answered(emscripten_fetch_t* fetch) {
    auto* tag = static_cast<Tag*>(fetch->userData);
    // The owner's address is looked up before it is followed, since the instance may have been
    // destroyed while the request ran.
    FetchHttp* self = Live().count(tag->owner) ? tag->owner : nullptr;
    if (self && self->pending_.count(tag->id)) {
        HttpResponse r;
        r.status = fetch->status;
        // Size is tested before status, so an oversized 404 reports its size and not its status.
        if (fetch->numBytes > self->limits_.maxBody) {
            r.error = "the answer is larger than " + std::to_string(self->limits_.maxBody) + " bytes";
        } else if (fetch->status >= 200 && fetch->status < 300) {
            r.ok = true;
            r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
        } else {
            // Status 0 means no HTTP status came back, which gives "no answer"; a 404 gives "HTTP
            // status 404".
            r.error = fetch->status ? "HTTP status " + std::to_string(fetch->status) : "no answer";
        }
        self->pending_[tag->id].fetch = nullptr;
        self->Finish(tag->id, std::move(r));
    }
    delete tag;
    emscripten_fetch_close(fetch);
}

// Moves the callback from the pending entry to the answer queue, and must do so before the entry
// is erased. An id no longer pending is ignored.
void FetchHttp::Finish(Id id, HttpResponse r) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    answered_.push_back({id, std::move(it->second.done), std::move(r)});
    pending_.erase(it);
}

void FetchHttp::Cancel(Id id) {
    // The request may already be answered and waiting for Pump, or still be running, so both
    // places are cleared.
    std::erase_if(answered_, [id](const Answer& a) { return a.id == id; });
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    if (it->second.fetch) {
        auto* tag = static_cast<Tag*>(it->second.fetch->userData);
        tag->id = 0;  // an answer already on its way finds nothing
    }
    pending_.erase(it);
}

void FetchHttp::Pump() {
    if (answered_.empty()) return;
    // The queue is emptied before the callbacks run: one that calls Get with a refused address
    // appends to answered_, which would disturb a loop over it. That new answer waits for the next
    // Pump.
    auto ready = std::move(answered_);
    answered_.clear();
    for (auto& a : ready)
        if (a.done) a.done(a.response);
}
// clang-format on
