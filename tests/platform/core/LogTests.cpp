/*
 * Checks what the log keeps in memory: text that is always valid UTF-8, whatever bytes were
 * logged, and only the latest lines up to a fixed number. Both matter to a reader that later turns
 * the kept lines into JSON.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

using rc::Log;

namespace {

class LogTest : public ::testing::Test {
protected:
    Log log{Log::kEchoNothing};
};

TEST_F(LogTest, KeptLinesAreValidUtf8WithBadBytesReplaced) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    // Each byte that is not part of a valid character becomes its own U+FFFD, so a surrogate's
    // three bytes give three marks, and a character cut after two bytes gives two. Valid
    // neighbours such as the "z" survive.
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
        log.Warning(c.text);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().back().text, c.kept);
        // By default dump throws on invalid UTF-8.
        EXPECT_NO_THROW((void)nlohmann::json(log.Lines().back().text).dump()) << "a report can hold it";
    }
}

TEST_F(LogTest, KeepsTheLatestLinesOldestFirst) {
    const size_t written = Log::kKeptLines + 5;
    for (size_t i = 0; i < written; ++i) log.Info("line " + std::to_string(i));
    ASSERT_EQ(log.Lines().size(), Log::kKeptLines);
    EXPECT_EQ(log.Lines().front().text, "line 5");
    EXPECT_EQ(log.Lines().back().text, "line " + std::to_string(written - 1));
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
