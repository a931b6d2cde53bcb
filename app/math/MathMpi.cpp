// simulate over the ranks of an MPI job. Rank 0 hands out sessions from one counter, to its own
// threads one at a time and to the other ranks a batch per request; each rank plays them on its
// threads; rank 0 adds up the whole-number counts and prints the report. Which rank plays a
// session does not change its figures, and integer sums do not depend on their order, so the
// report is the threaded run's to the bit.
//
// Only the main thread of a rank calls MPI. The other ranks send rank 0 their spins done a few
// times a second, and rank 0 answers each message: a rank that falls silent for longer than the
// heartbeat (VELMORA_MATH_HEARTBEAT seconds, default 60) ends the run, and so does a rank that
// dies, by Open MPI's own abort. Either way rank 0 prints no report.
#include "app/math/MathMpi.h"

// The C interface alone: the C++ bindings are a library of their own.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/math/MathCommand.h"

namespace machine_math {

namespace {
enum Tag : int {
    kStatus = 1,  // rank -> 0: {spins done, sessions wanted}
    kGrant = 2,   // 0 -> rank: {first session, count, 1 when no session is left}
    kCounts = 3,  // rank -> 0: CountsOf its part, once its threads are done
};
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double HeartbeatSeconds() {
    const char* s = std::getenv("VELMORA_MATH_HEARTBEAT");
    const double v = s ? std::atof(s) : 0;
    return v > 0 ? v : 60;
}

// The threads a rank plays on when --threads is not given: its cores (as the launcher bound
// it), shared with the ranks on the same machine.
int DefaultRankThreads(int ranksHere) {
    int bound = DefaultThreads();
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) bound = std::max(1, CPU_COUNT(&set));
    return std::clamp(std::min(bound, DefaultThreads() / std::max(1, ranksHere)), 1, kMaxThreads);
}
int CoresBound() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return DefaultThreads();
}

ProgressLine* g_line = nullptr;  // rank 0's, cleared before a failure message

[[noreturn]] void Fail(const std::string& why) {
    if (g_line) g_line->Clear();
    std::fprintf(stderr, "velmora-math: %s; the run is stopped without a report\n", why.c_str());
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, kRunLost);
    std::_Exit(kRunLost);
}

// The launcher stops every rank when one dies: rank 0 says so rather than ending silently.
extern "C" void OnStopped(int) {
    static const char msg[] = "\nvelmora-math: the run was stopped before every rank had reported: no report\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    _exit(kRunLost);
}

void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Rank 0: its threads and the other ranks' requests draw from one counter of sessions.
SimResult LeadRun(const SimCommand& c, int ranks, int64_t chunks, int threads, double heartbeat, bool progress) {
    std::atomic<int64_t> next{0};
    std::vector<int64_t> spinsOf(static_cast<size_t>(ranks), 0);
    std::vector<std::optional<std::array<int64_t, kSimCounts>>> counts(static_cast<size_t>(ranks));
    std::vector<Clock::time_point> heard(static_cast<size_t>(ranks), Clock::now());

    SimDriver d;
    d.nextSession = [&next, chunks] {
        const int64_t k = next.fetch_add(1, std::memory_order_relaxed);
        return k < chunks ? k : -1;
    };
    d.meanwhile = [&](const std::atomic<int64_t>& mine, const std::atomic<int>& working) {
        std::optional<ProgressLine> line;
        if (progress) {
            line.emplace(c.options.spins);
            g_line = &*line;
        }
        int waitingFor = ranks - 1;
        for (;;) {
            int flag = 0;
            MPI_Status st;
            while (MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st) == MPI_SUCCESS && flag) {
                const size_t from = static_cast<size_t>(st.MPI_SOURCE);
                heard[from] = Clock::now();
                if (st.MPI_TAG == kStatus) {
                    int64_t msg[2];
                    MPI_Recv(msg, 2, MPI_INT64_T, st.MPI_SOURCE, kStatus, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                    spinsOf[from] = msg[0];
                    int64_t grant[3] = {0, 0, 0};
                    if (msg[1] > 0) {
                        const int64_t first = next.fetch_add(msg[1], std::memory_order_relaxed);
                        if (first < chunks) {
                            grant[0] = first;
                            grant[1] = std::min(msg[1], chunks - first);
                        }
                    }
                    grant[2] = next.load() >= chunks ? 1 : 0;
                    MPI_Send(grant, 3, MPI_INT64_T, st.MPI_SOURCE, kGrant, MPI_COMM_WORLD);
                } else if (st.MPI_TAG == kCounts) {
                    std::array<int64_t, kSimCounts> got{};
                    MPI_Recv(got.data(), static_cast<int>(got.size()), MPI_INT64_T, st.MPI_SOURCE, kCounts,
                             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                    if (!counts[from]) --waitingFor;
                    counts[from] = got;
                    const SimResult part = FromCounts(got);
                    spinsOf[from] = part.ordinary.n + part.lucky.n;
                } else {
                    Fail("rank " + std::to_string(from) + " sent a message this run does not know");
                }
            }
            if (working.load() == 0 && waitingFor == 0) break;
            for (size_t r = 1; r < heard.size(); ++r)
                if (!counts[r] && Since(heard[r]) > heartbeat)
                    Fail("rank " + std::to_string(r) + " has not been heard from for " +
                         std::to_string(static_cast<int>(heartbeat)) + " s");
            if (line) {
                int64_t done = mine.load();
                for (size_t r = 1; r < spinsOf.size(); ++r) done += spinsOf[r];
                line->Show(done);
            }
            Sleep();
        }
        if (line) line->Clear();
        g_line = nullptr;
    };
    SimOptions o = c.options;
    o.threads = threads;
    SimResult r = Simulate(o, nullptr, &d);
    for (size_t k = 1; k < counts.size(); ++k) MergeInto(r, FromCounts(*counts[k]));
    return r;
}

// Any other rank: plays what rank 0 grants it, asking for more before its threads run dry.
void FollowRun(const SimCommand& c, int threads, double heartbeat) {
    SimResult part;
    if (threads > 0) {
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::pair<int64_t, int64_t>> granted;  // {first, count}
        int64_t queued = 0;
        bool noneLeft = false;
        SimDriver d;
        d.nextSession = [&]() -> int64_t {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return queued > 0 || noneLeft; });
            if (queued == 0) return -1;
            auto& front = granted.front();
            const int64_t k = front.first++;
            if (--front.second == 0) granted.pop_front();
            --queued;
            return k;
        };
        const double every = std::min(0.25, heartbeat / 4);
        d.meanwhile = [&](const std::atomic<int64_t>& mine, const std::atomic<int>& working) {
            MPI_Request req = MPI_REQUEST_NULL;
            int64_t reply[3] = {0, 0, 0};
            bool asking = false, finished = false;
            auto sent = Clock::now() - std::chrono::hours(1);
            for (;;) {
                if (asking) {
                    int flag = 0;
                    MPI_Test(&req, &flag, MPI_STATUS_IGNORE);
                    if (flag) {
                        asking = false;
                        std::lock_guard<std::mutex> lock(m);
                        if (reply[1] > 0) {
                            granted.emplace_back(reply[0], reply[1]);
                            queued += reply[1];
                        }
                        if (reply[2]) noneLeft = finished = true;
                        cv.notify_all();
                    } else if (Since(sent) > heartbeat) {
                        Fail("rank 0 has not answered for " + std::to_string(static_cast<int>(heartbeat)) + " s");
                    }
                }
                if (!asking) {
                    if (finished && working.load() == 0) break;
                    bool more;
                    {
                        std::lock_guard<std::mutex> lock(m);
                        more = !noneLeft && queued < threads;
                    }
                    if (more || Since(sent) >= every) {
                        const int64_t msg[2] = {mine.load(), more ? threads : 0};
                        MPI_Send(msg, 2, MPI_INT64_T, 0, kStatus, MPI_COMM_WORLD);
                        MPI_Irecv(reply, 3, MPI_INT64_T, 0, kGrant, MPI_COMM_WORLD, &req);
                        asking = true;
                        sent = Clock::now();
                    }
                }
                Sleep();
            }
        };
        SimOptions o = c.options;
        o.threads = threads;
        part = Simulate(o, nullptr, &d);
    }
    const auto counts = CountsOf(part);
    MPI_Send(counts.data(), static_cast<int>(counts.size()), MPI_INT64_T, 0, kCounts, MPI_COMM_WORLD);
}
}  // namespace

int SimulateOverRanksHere(const std::vector<std::string>& args, int (*usage)(const char*)) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    int ranks = 1, rank = 0, ranksHere = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm node;
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    MPI_Comm_size(node, &ranksHere);
    MPI_Comm_free(&node);

    std::string error;
    auto c = ParseSimulateArgs(args, error, DefaultRankThreads(ranksHere), ranks);
    if (!c) {
        // Every rank read the same line: one says why.
        const int status = rank == 0 ? usage(error.c_str()) : 2;
        MPI_Finalize();
        return status;
    }
    if (ranks == 1) {
        const int status = RunSimulation(*c, ComputePar());
        MPI_Finalize();
        return status;
    }

    // Rank 0's options for all (a launch may give the ranks different lines).
    SimOptions& o = c->options;
    int64_t shared[6] = {o.spins, static_cast<int64_t>(o.seed), o.bet, o.maxBet, o.bonuses, o.chunk};
    MPI_Bcast(shared, 6, MPI_INT64_T, 0, MPI_COMM_WORLD);
    o.spins = shared[0];
    o.seed = static_cast<uint64_t>(shared[1]);
    o.bet = static_cast<int>(shared[2]);
    o.maxBet = shared[3] != 0;
    o.bonuses = shared[4] != 0;
    o.chunk = shared[5];

    // Every rank's threads and cores; the threads laid end to end stop at the number of
    // sessions, as the threaded run's do.
    const int mine[2] = {o.threads, CoresBound()};
    std::vector<int> all(2 * static_cast<size_t>(ranks));
    MPI_Allgather(mine, 2, MPI_INT, all.data(), 2, MPI_INT, MPI_COMM_WORLD);
    const int64_t chunks = (o.spins - 1) / o.chunk + 1;
    std::vector<int> threads(static_cast<size_t>(ranks));
    int64_t before = 0;
    for (size_t r = 0; r < threads.size(); ++r) {
        threads[r] = static_cast<int>(std::clamp<int64_t>(chunks - before, 0, all[2 * r]));
        before += threads[r];
    }
    const double heartbeat = HeartbeatSeconds();

    if (rank != 0) {
        FollowRun(*c, threads[static_cast<size_t>(rank)], heartbeat);
        MPI_Finalize();
        return 0;
    }
    for (size_t r = 0; r < threads.size(); ++r)
        if (all[2 * r] > all[2 * r + 1])
            std::fprintf(stderr,
                         "velmora-math: rank %zu runs %d threads on %d core%s: start mpirun with --bind-to none, "
                         "or --map-by slot:PE=%d\n",
                         r, all[2 * r], all[2 * r + 1], all[2 * r + 1] == 1 ? "" : "s", all[2 * r]);
    struct sigaction stop {};
    stop.sa_handler = OnStopped;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    const auto par = ComputePar();
    SimResult r = LeadRun(*c, ranks, chunks, threads[0], heartbeat, WantProgress(*c));
    r.options = o;
    r.threads = static_cast<int>(before);
    r.ranks = ranks;
    Summarise(r, &par);
    const std::string report = FormatSimulation(r, c->json);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    MPI_Finalize();
    return 0;
}

}  // namespace machine_math

// What velmora-math looks up when it loads this module (MathMpiLoader.cpp).
extern "C" __attribute__((visibility("default"))) int velmora_math_simulate_over_ranks(
    const std::vector<std::string>* args, int (*usage)(const char*)) {
    return machine_math::SimulateOverRanksHere(*args, usage);
}
