#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Http.h"

struct emscripten_fetch_t;

// Http through the browser's fetch: the browser checks the certificates and never blocks the
// page; answers are held until Pump so callbacks run at the start of a frame, as on the desktop.
// Only https URLs are fetched (plain http too when the page itself is served from 127.0.0.1).
class FetchHttp : public Http {
public:
    explicit FetchHttp(HttpLimits limits = {});
    ~FetchHttp() override;
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    Id Get(const std::string& url, Done done) override;
    void Cancel(Id id) override;
    size_t InFlight() const override { return pending_.size() + answered_.size(); }
    void Pump() override;

private:
    struct Pending {
        Done done;
        emscripten_fetch_t* fetch = nullptr;
    };
    static void Answered(emscripten_fetch_t* fetch);
    void Finish(Id id, HttpResponse r);

    HttpLimits limits_;
    Id next_ = 1;
    std::map<Id, Pending> pending_;
    struct Answer {
        Id id;
        Done done;
        HttpResponse response;
    };
    std::vector<Answer> answered_;
};
