#include "platform/curl/CurlHttp.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace {
CURLM* M(void* p) { return static_cast<CURLM*>(p); }

bool IsHttps(const std::string& url) {
    if (url.size() < 9) return false;
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "https://";
}
}  // namespace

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
        if (t->response.body.size() + len > t->maxBody) {
            t->tooBig = true;
            return 0;  // stops the transfer
        }
        t->response.body.append(data, len);
        return len;
    }
};

CurlHttp::CurlHttp(std::string caFile, HttpLimits limits) : caFile_(std::move(caFile)), limits_(limits) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

CurlHttp::~CurlHttp() {
    for (auto& [id, t] : transfers_) {
        curl_multi_remove_handle(M(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (multi_) curl_multi_cleanup(M(multi_));
}

Http::Id CurlHttp::Get(const std::string& url, Done done) {
    const Id id = next_++;
    auto refuse = [&](const std::string& why) {
        HttpResponse r;
        r.error = why;
        refused_.push_back({id, {std::move(done), std::move(r)}});
        return id;
    };
    if (!multi_) return refuse("the HTTP client could not start");
    // Plain http would let anyone on the way change the answer; the game only talks https.
    if (!IsHttps(url)) return refuse("not an https URL");
    if (url.find_first_of(std::string("\0\r\n ", 4)) != std::string::npos) return refuse("malformed URL");

    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) return refuse("the HTTP client could not start");
    t->done = std::move(done);
    t->maxBody = limits_.maxBody;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's certificates come from the hashed directory, looked up one by one as a server
    // names its issuer: loading the whole bundle would cost a frame its time on the first
    // connection. The extra certificates come in addition to them, not instead.
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    curl_easy_setopt(e, CURLOPT_CAPATH, v && v->capath ? v->capath : "/etc/ssl/certs");
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.empty() ? nullptr : caFile_.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBody));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "velmora/1.2");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    if (curl_multi_add_handle(M(multi_), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        return refuse("the HTTP client could not start the transfer");
    }
    transfers_.emplace(id, std::move(t));
    return id;
}

void CurlHttp::Cancel(Id id) {
    for (auto it = refused_.begin(); it != refused_.end(); ++it)
        if (it->first == id) {
            refused_.erase(it);
            return;
        }
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(M(multi_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    transfers_.erase(it);
}

void CurlHttp::Finish(Transfer& t, int code) {
    HttpResponse& r = t.response;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (t.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the answer is larger than " + std::to_string(t.maxBody) + " bytes";
    } else if (code != CURLE_OK) {
        r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
    } else if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    if (!r.ok) r.body.clear();
}

void CurlHttp::Pump() {
    // Callbacks may start or cancel requests: collect first, answer afterwards.
    std::vector<std::pair<Done, HttpResponse>> answers;
    for (auto& [id, a] : refused_) answers.push_back(std::move(a));
    refused_.clear();
    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(M(multi_), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(M(multi_), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
                if (it->second->easy != msg->easy_handle) continue;
                Transfer& t = *it->second;
                Finish(t, msg->data.result);
                curl_multi_remove_handle(M(multi_), t.easy);
                curl_easy_cleanup(t.easy);
                answers.emplace_back(std::move(t.done), std::move(t.response));
                transfers_.erase(it);
                break;
            }
        }
    }
    for (auto& [done, response] : answers)
        if (done) done(response);
}
