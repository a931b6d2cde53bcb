/*
 * Carries each https GET from Get to its callback over libcurl's multi interface. A request that
 * cannot go ahead is queued in refused_, one made before the library is loaded sits in waiting_,
 * and Start puts the rest in transfers_. Pump moves waiting requests on, advances the transfers
 * and then calls the callbacks, so Get itself calls none. Only the library's load runs on another
 * thread; the queues have no lock, so Get, Cancel and Pump belong on one thread.
 */
#include "platform/curl/CurlHttp.h"

#include <chrono>
#include <utility>

#include "BuildSettings.h"
#include "platform/curl/CurlApi.h"

namespace {
CURLM* M(void* p) { return static_cast<CURLM*>(p); }

bool IsHttps(const std::string& url) {
    if (url.size() < 9) return false;
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "https://";
}
}  // namespace

// libcurl holds raw pointers to this object and its errorBuffer, so it stays at one heap address
// for as long as `easy` lives. It does not free `easy` itself: whoever erases a Transfer first
// takes the handle out of the multi handle and cleans it up.
struct CurlHttp::Transfer {
    CURL* easy = nullptr;
    Done done;
    HttpResponse response;
    size_t maxBody = 0;
    bool tooBig = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t Write(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        // With maxBody 100 and 90 bytes stored, a piece of 10 is kept and one of 20 stops the
        // transfer. libcurl reports that stop as a plain write error, so tooBig tells Finish the
        // real cause.
        if (t->response.body.size() + len > t->maxBody) {
            t->tooBig = true;
            return 0;  // stops the transfer
        }
        t->response.body.append(data, len);
        return len;
    }
};

CurlHttp::CurlHttp(std::string caFile, HttpLimits limits) : caFile_(std::move(caFile)), limits_(limits) {}

// Requests still open are dropped without an answer. Each easy handle leaves the multi handle
// before it is freed, and the multi handle goes last. If the load was never collected, transfers_
// is empty and curl_ is not touched.
CurlHttp::~CurlHttp() {
    if (loading_.valid()) loading_.wait();
    for (auto& [id, t] : transfers_) {
        curl_->curl_multi_remove_handle(M(multi_), t->easy);
        curl_->curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (multi_) curl_->curl_multi_cleanup(M(multi_));
}

// True means the load has ended, not that it worked: startError_ tells that. Waiting overrides a
// hold.
bool CurlHttp::Ready(bool wait) {
    if (!loadStarted_) {
        if (held_ && !wait) return false;
        // The library is loaded beside the frames when the first request is made; requests
        // made before it is there wait.
        loadStarted_ = true;
        loading_ = std::async(std::launch::async, [] {
            std::string why;
            const CurlApi* api = CurlLibrary(&why);
            return std::make_pair(api, why);
        });
    }
    if (loading_.valid()) {
        if (!wait && loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        // get() empties the future, so this block runs once and later calls go straight to true.
        auto [api, why] = loading_.get();
        curl_ = api;
        if (curl_) multi_ = curl_->curl_multi_init();
        startError_ = !curl_ ? why : !multi_ ? "the HTTP client could not start" : "";
    }
    return true;
}

Http::Id CurlHttp::Get(const std::string& url, Done done) {
    const Id id = next_++;
    // Queued rather than called here, so the caller has the id before its callback can run.
    auto refuse = [&](const std::string& why) {
        HttpResponse r;
        r.error = why;
        refused_.push_back({id, {std::move(done), std::move(r)}});
        return id;
    };
    // Plain http would let anyone on the way change the answer; the game only talks https.
    if (!IsHttps(url)) return refuse("not an https URL");
    // The length 4 is needed because the set starts with a NUL, where a plain C string would end
    // and leave the set empty.
    if (url.find_first_of(std::string("\0\r\n ", 4)) != std::string::npos) return refuse("malformed URL");
    if (!Ready(false)) {
        waiting_.push_back({id, url, std::move(done)});
        return id;
    }
    if (!startError_.empty()) return refuse(startError_);
    Start(id, url, std::move(done));
    return id;
}

// Needs Ready to have returned true with startError_ empty, as curl_ and multi_ are used
// unchecked.
void CurlHttp::Start(Id id, const std::string& url, Done done) {
    auto refuse = [&](const std::string& why) {
        HttpResponse r;
        r.error = why;
        refused_.push_back({id, {std::move(done), std::move(r)}});
    };
    const CurlApi& c = *curl_;
    auto t = std::make_unique<Transfer>();
    t->easy = c.curl_easy_init();
    if (!t->easy) return refuse("the HTTP client could not start");
    t->done = std::move(done);
    t->maxBody = limits_.maxBody;
    CURL* e = t->easy;
    c.curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    c.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // IsHttps saw only the first URL; this keeps a redirect from leading to another protocol.
    c.curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    c.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    c.curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes the name in the certificate match the host.
    c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's certificates come from the hashed directory, looked up one by one as a server
    // names its issuer: loading the whole bundle would cost a frame its time on the first
    // connection. The extra certificates come in addition to them, not instead.
    const curl_version_info_data* v = c.curl_version_info(CURLVERSION_NOW);
    c.curl_easy_setopt(e, CURLOPT_CAPATH, v && v->capath ? v->capath : "/etc/ssl/certs");
    c.curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.empty() ? nullptr : caFile_.c_str());
    c.curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalMs);
    c.curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
    // The option arguments are variadic and not converted, hence the cast to the exact type. This
    // limit works from the size the server announces; Write counts what really arrives.
    c.curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBody));
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    c.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The program and its version as the build names them (the library copies the text).
    const std::string agent = std::string(build_settings::kProgram) + "/" + build_settings::kVersion;
    c.curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    c.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    c.curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    c.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    if (c.curl_multi_add_handle(M(multi_), e) != CURLM_OK) {
        c.curl_easy_cleanup(e);
        return refuse("the HTTP client could not start the transfer");
    }
    transfers_.emplace(id, std::move(t));
}

// An id sits in one of the three containers; its callback is dropped uncalled, and an unknown id
// does nothing.
void CurlHttp::Cancel(Id id) {
    for (auto it = refused_.begin(); it != refused_.end(); ++it)
        if (it->first == id) {
            refused_.erase(it);
            return;
        }
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if (it->id == id) {
            waiting_.erase(it);
            return;
        }
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_->curl_multi_remove_handle(M(multi_), it->second->easy);
    curl_->curl_easy_cleanup(it->second->easy);
    transfers_.erase(it);
}

// Must run while the easy handle still exists, as the status is read from it. The body survives
// only a 2xx answer: 204 is ok, 404 becomes "HTTP status 404" with an empty body.
void CurlHttp::Finish(Transfer& t, int code) {
    HttpResponse& r = t.response;
    curl_->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested before the general error, which would otherwise report the stop made by Write as a
    // write failure.
    if (t.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the answer is larger than " + std::to_string(t.maxBody) + " bytes";
    } else if (code != CURLE_OK) {
        r.error = t.errorBuffer[0] ? t.errorBuffer : curl_->curl_easy_strerror(static_cast<CURLcode>(code));
    } else if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    if (!r.ok) r.body.clear();
}

void CurlHttp::Pump() {
    // Done before refused_ is collected, so requests that find the library failed are answered in
    // this same call.
    if (!waiting_.empty() && Ready(false)) {
        std::vector<Waiting> waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting) {
            if (!startError_.empty()) {
                HttpResponse r;
                r.error = startError_;
                refused_.push_back({w.id, {std::move(w.done), std::move(r)}});
            } else {
                Start(w.id, w.url, std::move(w.done));
            }
        }
    }
    // Callbacks may start or cancel requests: collect first, answer afterwards.
    std::vector<std::pair<Done, HttpResponse>> answers;
    for (auto& [id, a] : refused_) answers.push_back(std::move(a));
    refused_.clear();
    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl_->curl_multi_perform(M(multi_), &running);
        int left = 0;
        while (CURLMsg* msg = curl_->curl_multi_info_read(M(multi_), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
                if (it->second->easy != msg->easy_handle) continue;
                Transfer& t = *it->second;
                // The result is read before the handle is removed, since removal makes `msg`
                // invalid. The callback and response are moved out before erase destroys `t`.
                Finish(t, msg->data.result);
                curl_->curl_multi_remove_handle(M(multi_), t.easy);
                curl_->curl_easy_cleanup(t.easy);
                answers.emplace_back(std::move(t.done), std::move(t.response));
                transfers_.erase(it);
                break;
            }
        }
    }
    for (auto& [done, response] : answers)
        if (done) done(response);
}
