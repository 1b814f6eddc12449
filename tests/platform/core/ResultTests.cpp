#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Result.h"

namespace rc {
namespace {

// Success and failure are told apart by the outcome, never by the text: an empty value is a
// success and a failure without words is still a failure.
TEST(Result, OutcomeDoesNotDependOnTheText) {
    Result<std::string> empty = std::string();
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, "");
    EXPECT_EQ(empty.error(), "");

    Result<std::string> silent = Fail("");
    EXPECT_FALSE(silent.ok());

    Status done;
    EXPECT_TRUE(done.ok());
    Status failed = Fail("");
    EXPECT_FALSE(failed.ok());
    Status said = Fail("disk full");
    EXPECT_FALSE(said);
    EXPECT_EQ(said.error(), "disk full");
}

TEST(Result, CarriesMoveOnlyValues) {
    Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    ASSERT_TRUE(r);
    std::unique_ptr<int> p = std::move(r).value();
    EXPECT_EQ(*p, 7);
    Result<std::unique_ptr<int>> bad = Fail("no memory");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error(), "no memory");
}

}  // namespace
}  // namespace rc
