/*
 * Replaces the program's global new and delete with versions built on malloc and free, so that a
 * test can count allocations. The forms of new go through Counted, which raises one shared total
 * only if the calling thread has switched its own flag on. The forms of delete never lower it, so
 * the total is allocations made, not blocks still alive.
 */
#include "CountingNew.h"

#include <cstdlib>
#include <new>

namespace alloc_count {
std::atomic<long> allocations{0};
thread_local bool counting = false;
}  // namespace alloc_count

namespace {
void* Counted(std::size_t n) {
    if (alloc_count::counting) alloc_count::allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for a failure, so zero bytes
    // become one.
    return std::malloc(n ? n : 1);
}
}  // namespace

// Every plain form of new and delete, so they pair up under the sanitizers too.
void* operator new(std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
