#pragma once
#include <atomic>

// Counts every plain operator new made on a thread while that thread's `counting` is on. Other
// threads (a library loading, pictures decoding) are not counted: what they allocate is not the
// counting thread's. Linking CountingNew.cpp into a program replaces its global new and delete.
namespace alloc_count {
extern std::atomic<long> allocations;
extern thread_local bool counting;
}  // namespace alloc_count
