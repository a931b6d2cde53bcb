#include "platform/sdl/StartupMemory.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#define VELMORA_STARTUP_MEMORY 1
#endif

namespace startup_memory {
#ifdef VELMORA_STARTUP_MEMORY
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

namespace {
constexpr size_t kLarge = 64 * 1024;
constexpr size_t kPage = 4096;
constexpr size_t kHeader = 64;  // the block's size, keeping SDL's own alignment

SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
uint8_t* g_base = nullptr;
size_t g_size = 0;
std::atomic<size_t> g_next{0};  // bump offset; past g_size once closed
std::atomic<bool> g_closed{false};
std::atomic<size_t> g_used{0};
// Each step of the reserve is written by a filler or handed out, never both: a filler takes a
// free step before it writes it, a block claims the free steps it covers (its owner faults
// those itself) and waits for one being written; so a page already handed out is never written
// by a filler (that overwrote what its owner had put there).
constexpr size_t kStep = 256 << 10;
enum : uint8_t { kFree, kFilling, kDone, kClaimed };
// Never freed: the filling threads are detached and may still be at work while a short run
// exits (its statics go before its threads do).
std::atomic<uint8_t>* g_steps = nullptr;  // a state a step
std::atomic<size_t> g_settled{0};         // steps done or claimed

size_t Steps() { return (g_size + kStep - 1) / kStep; }

void Claim(size_t from, size_t to) {
    for (size_t step = from / kStep; step * kStep < to; ++step) {
        uint8_t state = kFree;
        if (g_steps[step].compare_exchange_strong(state, kClaimed, std::memory_order_acq_rel)) {
            g_settled.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        while (g_steps[step].load(std::memory_order_acquire) == kFilling) std::this_thread::yield();
    }
}

bool Ours(const void* p) { return g_base && p >= g_base && p < g_base + g_size; }

void* Take(size_t n) {
    if (n < kLarge || g_closed.load(std::memory_order_relaxed)) return nullptr;
    const size_t need = (n + kHeader + kPage - 1) / kPage * kPage;
    size_t at = g_next.load(std::memory_order_relaxed);
    do {
        if (at > g_size || need > g_size - at) return nullptr;
    } while (!g_next.compare_exchange_weak(at, at + need, std::memory_order_relaxed));
    Claim(at, at + need);
    uint8_t* block = g_base + at;
    std::memcpy(block, &need, sizeof need);
    return block + kHeader;
}

size_t SizeOf(const void* p) {
    size_t need;
    std::memcpy(&need, static_cast<const uint8_t*>(p) - kHeader, sizeof need);
    return need - kHeader;
}

void Release(void* p) {
    uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
    size_t need;
    std::memcpy(&need, block, sizeof need);
    ::madvise(block, need, MADV_DONTNEED);  // never handed out again
}

void* Malloc(size_t n) {
    if (void* p = Take(n)) return p;
    return g_malloc(n);
}
void* Calloc(size_t count, size_t size) {
    // The reserve is never reused, so its memory is still zero.
    if (size != 0 && count <= SIZE_MAX / size)
        if (void* p = Take(count * size)) return p;
    return g_calloc(count, size);
}
void* Realloc(void* p, size_t n) {
    if (!Ours(p)) return g_realloc(p, n);
    void* q = Malloc(n);
    if (q) {
        std::memcpy(q, p, std::min(n, SizeOf(p)));
        Release(p);
    }
    return q;
}
void Free(void* p) {
    if (Ours(p)) Release(p);
    else g_free(p);
}
}  // namespace

void Begin(size_t bytes) {
    static std::once_flag once;
    std::call_once(once, [bytes] {
        const unsigned cores = UsableCores();
        if (cores < 2 || bytes == 0) return;
        const size_t size = (bytes + kPage - 1) / kPage * kPage;
        void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) return;
        ::madvise(map, size, MADV_NOHUGEPAGE);  // a 2 MiB page may wait for the kernel to compact memory
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        g_base = static_cast<uint8_t*>(map);
        g_size = size;
        g_steps = new std::atomic<uint8_t>[Steps()]();
        if (SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free) != 0) {
            ::munmap(map, size);
            g_base = nullptr;
            g_size = 0;
            return;
        }
        // In the order it is handed out, by two threads taking turns a step at a time where
        // there are cores enough. Written a page at a time rather than populated by madvise: a
        // fault locks only this mapping, madvise the whole address space, which makes every
        // thread start (its stack is a new mapping) and every library load wait behind it.
        // At the lowest priority: they use cores nobody else wants, and never hold up the start's
        // own threads where cores are few.
        const unsigned fillers = cores >= 8 ? 2 : 1;
        for (unsigned f = 0; f < fillers; ++f)
            std::thread([f, fillers] {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
                for (size_t step = f; step < Steps() && !g_closed.load(); step += fillers) {
                    uint8_t state = kFree;
                    if (!g_steps[step].compare_exchange_strong(state, kFilling, std::memory_order_acq_rel))
                        continue;  // handed out already
                    const size_t at = step * kStep, end = std::min(at + kStep, g_size);
                    for (size_t p = at; p < end; p += kPage) reinterpret_cast<volatile uint8_t*>(g_base)[p] = 0;
                    g_steps[step].store(kDone, std::memory_order_release);
                    g_settled.fetch_add(1, std::memory_order_relaxed);
                }
            }).detach();
    });
}

void End() {
    if (!g_base || g_closed.exchange(true)) return;
    // Closed to new blocks; the pages it did not hand out go back, once no filler writes them.
    const size_t used = g_next.exchange(g_size + 1);
    g_used = used;
    if (used >= g_size) return;
    Claim(used, g_size);
    ::madvise(g_base + used, g_size - used, MADV_DONTNEED);
}

size_t Ready() { return std::min(g_settled.load() * kStep, g_size); }

size_t HandedOut() {
    if (g_closed.load()) return g_used.load();
    return g_next.load();
}
#else
unsigned UsableCores() { return std::max(1u, std::thread::hardware_concurrency()); }
void Begin(size_t) {}
void End() {}
size_t HandedOut() { return 0; }
size_t Ready() { return 0; }
#endif
}  // namespace startup_memory
