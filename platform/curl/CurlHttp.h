#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"

// Http over libcurl's multi interface: every transfer is advanced without waiting in Pump, so a
// slow or silent server costs a frame nothing. Only https URLs are fetched, and the server's
// certificate and name are always checked against the system's trusted certificates plus, when
// given, the ones in `caFile`.
class CurlHttp : public Http {
public:
    explicit CurlHttp(std::string caFile = "", HttpLimits limits = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    Id Get(const std::string& url, Done done) override;
    void Cancel(Id id) override;
    size_t InFlight() const override { return transfers_.size() + refused_.size(); }
    void Pump() override;
    bool ok() const { return multi_ != nullptr; }

private:
    struct Transfer;
    void Finish(Transfer& t, int code);
    void* multi_ = nullptr;
    std::string caFile_;
    HttpLimits limits_;
    Id next_ = 1;
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    // Refused before any transfer started; answered at the next Pump.
    std::vector<std::pair<Id, std::pair<Done, HttpResponse>>> refused_;
};
