#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"

namespace rc::test {
namespace {

TEST(Log, KeepsTheLatestLinesOldestFirst) {
    Log::Clear();
    Log::SetEchoLevel(static_cast<int>(LogLevel::Error) + 1);
    const size_t written = Log::kKeptLines + 5;
    for (size_t i = 0; i < written; ++i) Log::Info("line " + std::to_string(i));
    ASSERT_EQ(Log::Lines().size(), Log::kKeptLines);
    EXPECT_EQ(Log::Lines().front().text, "line 5");
    EXPECT_EQ(Log::Lines().back().text, "line " + std::to_string(written - 1));
    Log::Clear();
    EXPECT_TRUE(Log::Lines().empty());
}

}  // namespace
}  // namespace rc::test
