// Libraries opened when first wanted: a missing library or function is an error that names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/LateLibrary.h"

namespace {
// The functions wanted from the library, one member each; the names must match those in LIBC_API,
// which the filler goes through.
struct LibcApi {
    VELMORA_LATE_MEMBER(strlen)
    VELMORA_LATE_MEMBER(atoi)
};
// Applies X to each function name, so one list can serve whatever macro it is handed.
#define LIBC_API(X) \
    X(strlen)       \
    X(atoi)
}  // namespace

TEST(LateLibrary, FillsTheTableFromTheLibrary) {
    const auto l = LoadLate<LibcApi>("libc.so.6", VELMORA_LATE_FILLER(LIBC_API));
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.api.strlen("three"), 5u);
    EXPECT_EQ(l.api.atoi("42"), 42);
}

TEST(LateLibrary, AMissingLibraryOrFunctionIsNamed) {
    const auto none = LoadLate<LibcApi>("libvelmora-nowhere.so.0", VELMORA_LATE_FILLER(LIBC_API));
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("cannot load libvelmora-nowhere.so.0"), std::string::npos) << none.error;

    // Here the library itself opens, so the failure can only come from the function's name.
    LateLibrary lib;
    ASSERT_TRUE(lib.Open("libc.so.6")) << lib.error();
    // The pointer's type gives the signature wanted; a failed Resolve must leave it null.
    int (*f)(int) = nullptr;
    EXPECT_FALSE(lib.Resolve("velmora_no_such_function", f));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(lib.error(), "libc.so.6 has no velmora_no_such_function");
}
