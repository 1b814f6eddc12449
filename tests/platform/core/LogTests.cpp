#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

using rc::Log;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Clear();
        Log::SetEchoLevel(static_cast<int>(rc::LogLevel::Error) + 1);
    }
    void TearDown() override {
        Log::Clear();
        Log::SetEchoLevel(static_cast<int>(rc::LogLevel::Info));
    }
};

TEST_F(LogTest, KeptLinesAreValidUtf8WithBadBytesReplaced) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"ascii", "prefs: all fine", "prefs: all fine"},
        {"two to four byte forms", "\xC3\xBC \xE2\x9C\x93 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
         "\xC3\xBC \xE2\x9C\x93 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"lone high byte", "last read: '\xFF'", "last read: '" + r + "'"},
        {"stray continuation",
         "\x80"
         "abc",
         r + "abc"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut short at the end", "ab\xE2\x82", "ab" + r + r},
        {"cut short before ascii", "\xE2\x82z", r + r + "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::Warning(c.text);
        ASSERT_FALSE(Log::Lines().empty());
        EXPECT_EQ(Log::Lines().back().text, c.kept);
        EXPECT_NO_THROW((void)nlohmann::json(Log::Lines().back().text).dump()) << "a report can hold it";
    }
}

TEST_F(LogTest, KeepsTheLatestLinesOldestFirst) {
    const size_t written = Log::kKeptLines + 5;
    for (size_t i = 0; i < written; ++i) Log::Info("line " + std::to_string(i));
    ASSERT_EQ(Log::Lines().size(), Log::kKeptLines);
    EXPECT_EQ(Log::Lines().front().text, "line 5");
    EXPECT_EQ(Log::Lines().back().text, "line " + std::to_string(written - 1));
    Log::Clear();
    EXPECT_TRUE(Log::Lines().empty());
}

}  // namespace
