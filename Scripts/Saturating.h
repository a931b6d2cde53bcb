#pragma once
#include <cstdint>
#include <limits>

// Counts read from a save may sit at the edge of their type: sums stop at the edge instead of
// wrapping, so a tampered save stays a save and the number shown stays a number.
template <class T>
constexpr T SaturatingAdd(T a, T b) {
    T r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
