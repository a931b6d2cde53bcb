#pragma once
// One place to reach the coroutine support of whichever standard library builds us.
#if __has_include(<coroutine>) && (!defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 14000)
#include <coroutine>
namespace vco = std;
#else
#include <experimental/coroutine>
namespace vco = std::experimental;
#endif
