#pragma once
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"

// Http over libcurl's multi interface: every transfer is advanced without waiting in Pump, so a
// slow or silent server costs a frame nothing. Only https URLs are fetched, and the server's
// certificate and name are always checked against the system's trusted certificates plus, when
// given, the ones in `caFile`. libcurl is loaded on a thread of its own when the first request is
// made; requests made before it is there start at the first Pump after.
struct CurlApi;
class CurlHttp : public Http {
public:
    explicit CurlHttp(std::string caFile = "", HttpLimits limits = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    Id Get(const std::string& url, Done done) override;
    void Cancel(Id id) override;
    size_t InFlight() const override { return transfers_.size() + refused_.size() + waiting_.size(); }
    void Pump() override;
    // Waits for the library: false when it cannot be loaded or cannot start.
    bool ok() { return Ready(true) && startError_.empty(); }
    // While held, a request does not start the library's load (it waits, as before the load
    // ends): the start holds it until its first frame is shown, as mapping a library holds up
    // every other thread's start and load.
    void HoldLoad(bool held) { held_ = held; }

private:
    struct Transfer;
    struct Waiting {
        Id id;
        std::string url;
        Done done;
    };
    bool Ready(bool wait);  // the library's load has ended (starting it; waiting for it when `wait`)
    void Start(Id id, const std::string& url, Done done);
    void Finish(Transfer& t, int code);
    bool loadStarted_ = false, held_ = false;
    std::future<std::pair<const CurlApi*, std::string>> loading_;
    const CurlApi* curl_ = nullptr;
    std::string startError_;
    std::vector<Waiting> waiting_;
    void* multi_ = nullptr;
    std::string caFile_;
    HttpLimits limits_;
    Id next_ = 1;
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    // Refused before any transfer started; answered at the next Pump.
    std::vector<std::pair<Id, std::pair<Done, HttpResponse>>> refused_;
};
