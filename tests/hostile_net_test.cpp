// The network against servers that work against it (tools/hostile_server.py on 127.0.0.1): no
// answer, a byte a second, 100 MB, endless redirects, bad certificates, pictures that lie about
// their size or end early. Each case must end (no hang), never pass as a good answer, and never
// crash the decoder. The longest frame and the peak RSS of each case are printed, not asserted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/curl/CurlHttp.h"

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

long PeakRssKb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The server in a child process; its URLs from the first line it prints.
struct HostileServer {
    pid_t pid = -1;
    std::map<std::string, std::string> urls;
    explicit HostileServer(const std::string& dir) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tools/hostile_server.py";
            execlp("python3", "python3", script.c_str(), dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        std::regex pair("\"(\\w+)\": \"([^\"]+)\"");
        for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) urls[(*it)[1]] = (*it)[2];
    }
    ~HostileServer() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Outcome {
    HttpResponse response;
    bool finished = false;
    bool decoded = false;
    std::string decodeWhy;
    double seconds = 0, longestFrameMs = 0;
    long rssKb = 0;
};

// One GET driven the way the game drives it: a frame every 1/60 s, Pump at its start, the
// picture decoded in the frame the answer arrives.
Outcome Fetch(CurlHttp& http, const std::string& url, double giveUpSeconds) {
    using clock = std::chrono::steady_clock;
    Outcome o;
    bool done = false;
    http.Get(url, [&](const HttpResponse& r) {
        o.response = r;
        done = true;
    });
    const auto start = clock::now();
    while (!done && std::chrono::duration<double>(clock::now() - start).count() < giveUpSeconds) {
        const auto frame = clock::now();
        http.Pump();
        if (done && o.response.ok) {
            std::string why;
            o.decoded = picture::Decode(o.response.body, why) != nullptr;
            o.decodeWhy = why;
        }
        const auto end = clock::now();
        o.longestFrameMs = std::max(o.longestFrameMs, std::chrono::duration<double, std::milli>(end - frame).count());
        std::this_thread::sleep_until(frame + std::chrono::microseconds(16667));
    }
    o.finished = done;
    o.seconds = std::chrono::duration<double>(clock::now() - start).count();
    o.rssKb = PeakRssKb();
    return o;
}
}  // namespace

TEST(HostileNetwork, EveryCaseEndsRefusedWithoutACrash) {
    const std::string dir = ::testing::TempDir() + "velmora_hostile_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // A real JPEG for the server to cut short.
        std::string why;
        auto sprite = picture::Decode(ReadAll(std::string(VELMORA_SOURCE_DIR) + "/assets/Images/bt_spin.png"), why);
        ASSERT_TRUE(sprite) << why;
        std::string jpeg;
        ASSERT_TRUE(picture::EncodeJpeg(*sprite, 90, jpeg));
        std::ofstream(dir + "/sample.jpg", std::ios::binary) << jpeg;
    }
    HostileServer server(dir);
    ASSERT_EQ(server.urls.size(), 11u) << "the server did not start";

    HttpLimits limits;
    limits.totalMs = 3000;
    limits.connectMs = 2000;
    CurlHttp http(dir + "/ca.pem", limits);
    ASSERT_TRUE(http.ok());

    // The control case first: the trust set-up works, so a refusal below is the server's doing.
    Outcome good = Fetch(http, server.urls["good"], 10);
    ASSERT_TRUE(good.finished);
    ASSERT_TRUE(good.response.ok) << good.response.error;
    EXPECT_TRUE(good.decoded) << good.decodeWhy;

    const long baseRss = PeakRssKb();
    std::printf("%-11s %-8s %8s %12s %10s  %s\n", "case", "answer", "seconds", "longest ms", "peak RSS", "why");
    for (const char* c : {"silent", "trickle", "huge", "redirects", "wrongname", "expired", "selfsigned", "bigpng",
                          "cutjpeg", "shortpng"}) {
        SCOPED_TRACE(c);
        // Every case ends by itself within the transfer limit; the give-up is far beyond it.
        Outcome o = Fetch(http, server.urls[c], 20);
        EXPECT_TRUE(o.finished);
        EXPECT_FALSE(o.response.ok && o.decoded) << "passed as a good answer";
        const std::string why = o.response.ok ? o.decodeWhy : o.response.error;
        EXPECT_FALSE(why.empty());
        std::printf("%-11s %-8s %8.2f %12.2f %7ld MB  %s\n", c, o.response.ok ? "body" : "refused", o.seconds,
                    o.longestFrameMs, o.rssKb / 1024, why.c_str());
    }
    std::printf("peak RSS before the cases %ld MB; transfer limit %ld ms; nproc %u\n", baseRss / 1024, limits.totalMs,
                std::thread::hardware_concurrency());
    std::filesystem::remove_all(dir);
}
