// Without ENABLE_LOG the log calls vanish, arguments and all.
#undef ENABLE_LOG
#include "Scripts/Logger.h"

#include <gtest/gtest.h>

#include <string>

namespace {
int evaluated = 0;
[[maybe_unused]] std::string Expensive() {
    ++evaluated;
    return "built";
}
}  // namespace

TEST(Logger, CallsDisappearWithoutTheBuildSymbol) {
    LOG_INFO(Expensive());
    LOG_ERROR(Expensive() + "!");
    EXPECT_EQ(evaluated, 0);
}
