/*
 * Turns one NAME=VALUE text into a change of one settings field, or into an error text. Apply
 * splits the text, finds the field by its name and hands the value to Choose, for words, or
 * Seconds, for numbers; each of these writes its target only when it accepts the value. A new
 * setting needs a branch in Apply and its words in Help, since nothing ties the two together.
 */
#include "platform/sim/SimSettings.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// Matches the value exactly, case included. The table's order is also the order of the choices in
// the error, as in "setting ads.fill wants 1|0, got 'yes'".
template <class E>
bool Choose(const std::string& source, const std::string& name, const std::string& value,
            const std::vector<std::pair<const char*, E>>& table, E& out, std::string& error) {
    std::string allowed;
    for (auto& [text, e] : table) {
        if (value == text) {
            out = e;
            return true;
        }
        allowed += allowed.empty() ? text : std::string("|") + text;
    }
    error = source + " " + name + " wants " + allowed + ", got '" + value + "'";
    return false;
}

bool Seconds(const std::string& source, const std::string& name, const std::string& value, double& out,
             std::string& error) {
    char* end = nullptr;
    double v = value.empty() ? NAN : std::strtod(value.c_str(), &end);
    // An empty value skips strtod and leaves `end` null, so the empty test has to come before
    // `*end`. Trailing text is refused ("2s" stops at the 's'), and isfinite catches the "inf" and
    // "nan" that strtod accepts.
    if (value.empty() || *end || !std::isfinite(v) || v < 0 || v > 3600) {
        error = source + " " + name + " wants seconds from 0 to 3600, got '" + value + "'";
        return false;
    }
    out = v;
    return true;
}
}  // namespace

bool SimSettings::Apply(const std::string& nameValue, std::string& error, const std::string& source) {
    // The first '=' splits, so a value may hold more of them: "a=b=c" is the name "a" with the
    // value "b=c".
    const size_t eq = nameValue.find('=');
    if (eq == std::string::npos) {
        error = source + " wants NAME=VALUE, got '" + nameValue + "'";
        return false;
    }
    const std::string name = nameValue.substr(0, eq), value = nameValue.substr(eq + 1);
    const std::vector<std::pair<const char*, bool>> flag = {{"1", true}, {"0", false}};
    if (name == "consent")
        return Choose<Consent>(source, name, value,
                               {{"required", Consent::Required},
                                {"not-required", Consent::NotRequired},
                                {"error", Consent::Error}},
                               consent, error);
    if (name == "ads.fill") return Choose(source, name, value, flag, adsFill, error);
    if (name == "ads.latency") return Seconds(source, name, value, adsLatency, error);
    if (name == "ads.show")
        return Choose<Show>(source, name, value, {{"ok", Show::Ok}, {"fail", Show::Fail}}, adsShow, error);
    if (name == "rewarded.fill") return Choose(source, name, value, flag, rewardedFill, error);
    if (name == "rewarded.result")
        return Choose<Rewarded>(source, name, value,
                                {{"earned", Rewarded::Earned}, {"closed", Rewarded::Closed}, {"fail", Rewarded::Fail}},
                                rewardedResult, error);
    // A bool like the fills, but spelled ok and fail. Its type is deduced from videoInit, as a
    // braced table gives the template nothing to deduce from.
    if (name == "video.init") return Choose(source, name, value, {{"ok", true}, {"fail", false}}, videoInit, error);
    if (name == "video.fill") return Choose(source, name, value, flag, videoFill, error);
    if (name == "video.result")
        return Choose<VideoResult>(source, name, value,
                                   {{"completed", VideoResult::Completed},
                                    {"skipped", VideoResult::Skipped},
                                    {"unknown", VideoResult::Unknown},
                                    {"fail", VideoResult::Fail}},
                                   videoResult, error);
    if (name == "ads.duration") {
        if (!Seconds(source, name, value, adsDuration, error)) return false;
        // Seconds lets 0 through, which suits a latency but not a video's length: 0.05 passes
        // there and is refused here.
        if (adsDuration < 0.1) {
            error = source + " ads.duration wants at least 0.1 seconds, got '" + value + "'";
            return false;
        }
        return true;
    }
    if (name == "service.signin")
        return Choose<SignIn>(source, name, value,
                              {{"ok", SignIn::Ok}, {"cancel", SignIn::Cancel}, {"fail", SignIn::Fail}}, serviceSignIn,
                              error);
    error = source + ": unknown name '" + name + "'";
    return false;
}

std::string SimSettings::Help() {
    return "consent=required|not-required|error  ads.fill=1|0  ads.latency=SECONDS  ads.show=ok|fail\n"
           "  rewarded.fill=1|0  rewarded.result=earned|closed|fail  video.init=ok|fail  video.fill=1|0\n"
           "  video.result=completed|skipped|unknown|fail  ads.duration=SECONDS  service.signin=ok|cancel|fail\n";
}
