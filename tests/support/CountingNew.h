#pragma once
#include <atomic>

// Counts every plain operator new while `counting` is on. Linking CountingNew.cpp into a
// program replaces its global new and delete.
namespace alloc_count {
extern std::atomic<long> allocations;
extern std::atomic<bool> counting;
}  // namespace alloc_count
