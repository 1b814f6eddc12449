/*
 * Exercises an analytics queue against real files: how it numbers, stamps and stores game events,
 * and what a reader gets back after crashes, full disks and damaged lines. Queues made with Open
 * are given a folder and leave their lines on disk, while those built by the constructor get no
 * folder and are examined through SentThisRun. The fixture can plant raw bytes in the event file
 * before a queue opens it, and can read the raw lines back, so exact text is compared as well as
 * parsed events. Seeds and clocks are fixed where a test needs repeatable ids or times.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "support/FileSizeLimit.h"
#include "support/GameTestContext.h"

namespace fs = std::filesystem;
using nlohmann::json;
using rc::AnalyticsQueue;
using rc::Log;

namespace {

// Upper-case digits fail too, so an id must be exactly 32 lower-case hex characters.
bool IsHex32(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// GoogleTest builds a new fixture for each test, so no log line or file carries over. The queues
// are locals of the test bodies and are destroyed before log_ and the temporary folder.
class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder that does not exist yet, inside a fresh temporary one that goes with the test.
        dir_ = tmp_.Path() / "store";
    }

    fs::path EventsFile() const { return dir_ / "analytics" / "events.jsonl"; }
    static std::vector<std::string> RawLines(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::vector<std::string> lines;
        // The last line is returned even when no newline ends it, and a missing file gives an
        // empty list.
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void WriteRaw(const std::string& text) const {
        fs::create_directories(EventsFile().parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a queue opens it. Earlier content is replaced.
        std::ofstream(EventsFile(), std::ios::binary) << text;
    }

    Log log_{Log::kEchoNothing};
    rc::test::TempDir tmp_;

    fs::path dir_;
};

TEST_F(AnalyticsQueueTest, EventsAreFlushedAsOneObjectPerLineWithCommonFields) {
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "0.1.0", 42);
    int64_t now = 1714566896789;  // 2024-05-01T12:34:56.789Z
    q.SetClock([&] { return now; });
    q.GameStarted("Level_0001");
    now += 61000;
    q.GameFinished(true, 0, "Level_0001");
    q.GameFinished(false, 3, "Level_0002", json{{"moves", 2}});

    // Read back while the queue is still open: every event is already on disk.
    const auto lines = RawLines(EventsFile());
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. It
    // looks at the raw text because json sorts keys by name when parsed, which would hide the
    // order in which the fields were written.
    EXPECT_EQ(lines[0].rfind(R"({"event":"game_started","level":"Level_0001","event_id":")", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind(R"({"event":"game_finished","won":true,"score":0,"level":"Level_0001",)", 0), 0u)
        << lines[1];

    std::vector<json> events;
    for (const auto& l : lines) events.push_back(json::parse(l));
    for (size_t i = 0; i < events.size(); ++i) {
        const json& e = events[i];
        EXPECT_TRUE(IsHex32(e["event_id"])) << e;
        EXPECT_EQ(e["session_id"], q.SessionId());
        // Sequence numbers start at 1, so the line at index 0 carries 1.
        EXPECT_EQ(e["seq"], i + 1);
        EXPECT_EQ(e["version"], "0.1.0");
        if (i < 2) {
            EXPECT_FALSE(e.contains("props")) << "no props unless given";
        }
    }
    EXPECT_TRUE(IsHex32(q.SessionId()));
    EXPECT_NE(events[0]["event_id"], events[1]["event_id"]);
    EXPECT_EQ(events[0]["time"], "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(events[0]["unix_ms"], 1714566896789);
    EXPECT_EQ(events[1]["time"], "2024-05-01T12:35:57.789Z");
    EXPECT_EQ(events[2]["won"], false);
    EXPECT_EQ(events[2]["score"], 3);
    EXPECT_EQ(events[2]["props"], json({{"moves", 2}}));

    EXPECT_EQ(q.SentThisRun(), json(events));
    EXPECT_EQ(AnalyticsQueue::ReadFile(log_, EventsFile()), events);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(AnalyticsQueueTest, SessionIdsFollowTheSeedAndSequenceRestartsPerSession) {
    EXPECT_EQ(AnalyticsQueue(log_, "v", 7).SessionId(), AnalyticsQueue(log_, "v", 7).SessionId());
    EXPECT_NE(AnalyticsQueue(log_, "v", 7).SessionId(), AnalyticsQueue(log_, "v", 8).SessionId());
    // Without a seed, two queues must still get different session ids.
    EXPECT_NE(AnalyticsQueue(log_, "v").SessionId(), AnalyticsQueue(log_, "v").SessionId());

    // This queue is a temporary that is gone by the end of the statement, so the second one opens
    // a file that already holds a finished session.
    AnalyticsQueue::Open(log_, dir_, "v").GameStarted("Level_0001");
    AnalyticsQueue second = AnalyticsQueue::Open(log_, dir_, "v");
    second.GameStarted("Level_0002");
    const auto events = AnalyticsQueue::ReadFile(log_, EventsFile());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["seq"], 1);
    EXPECT_EQ(events[1]["seq"], 1);
    EXPECT_NE(events[0]["session_id"], events[1]["session_id"]);
    EXPECT_EQ(second.SentThisRun().size(), 1u) << "only this run's events are reported";
}

TEST_F(AnalyticsQueueTest, MemoryKeepsTheLatestEventsAndTheFileKeepsThemAll) {
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "v");
    // Ten more than memory holds: numbers 1 to 10 are dropped, so the oldest event kept has
    // sequence number 11, while the file still has them all.
    const int sent = static_cast<int>(AnalyticsQueue::kKeptEvents) + 10;
    for (int i = 0; i < sent; ++i) q.GameStarted("Level_" + std::to_string(i));
    const json kept = q.SentThisRun();
    ASSERT_EQ(kept.size(), AnalyticsQueue::kKeptEvents);
    EXPECT_EQ(kept.front()["seq"], 11);
    EXPECT_EQ(kept.back()["seq"], sent);
    EXPECT_EQ(AnalyticsQueue::ReadFile(log_, EventsFile()).size(), static_cast<size_t>(sent));
}

TEST_F(AnalyticsQueueTest, ReadSkipsTruncatedLastLineAndLogsCorruptLinesAnywhere) {
    WriteRaw(
        "{\"event\":\"game_started\",\"seq\":1}\n"
        "not json at all\n"
        "[1,2]\n"
        "\n"
        "{\"event\":\"game_finished\",\"seq\":2}\n"
        "{\"event\":\"a\",\"n\":1e400}\n"          // beyond double range
        "{\"event\":\"c\xff\"}\n"                  // not UTF-8
        "{\"event\":\"game_fi{\"event\":\"d\"}\n"  // cut short, then glued
        "{\"event\":\"game_sta");
    const auto events = AnalyticsQueue::ReadFile(log_, EventsFile());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["seq"], 1);
    EXPECT_EQ(events[1]["seq"], 2);
    for (int line : {2, 3, 6, 7, 8})
        EXPECT_TRUE(log_.Contains("corrupt line " + std::to_string(line))) << line;
    EXPECT_FALSE(log_.Contains("corrupt line 9"));
    EXPECT_TRUE(log_.Contains("truncated last line"));

    EXPECT_TRUE(AnalyticsQueue::ReadFile(log_, dir_ / "missing.jsonl").empty());
}

TEST_F(AnalyticsQueueTest, AppendingAfterACrashStartsOnAFreshLine) {
    WriteRaw("{\"event\":\"game_started\",\"seq\":1}\n{\"event\":\"game_fin");
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "v");
    q.GameStarted("Level_0003");

    // The cut-off piece now sits in the middle of the file on a line of its own, where the reader
    // skips it, leaving the old first event and the new one.
    const auto events = AnalyticsQueue::ReadFile(log_, EventsFile());
    ASSERT_EQ(events.size(), 2u) << "the new event is not glued onto the cut-off line";
    EXPECT_EQ(events[1]["level"], "Level_0003");
}

TEST_F(AnalyticsQueueTest, FullDiskCutsOnlyItsOwnLineAndUnwrittenEventsFollowInOrder) {
    struct Case {
        const char* name;
        long cutInto;  // bytes of the second event that fit; negative counts from its end
    };
    const std::vector<Case> cases = {
        {"cut mid-line", 20},
        {"only the newline missing", -1},
        {"nothing fits", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder and log, since the file size and the number of messages
        // are both measured below.
        fs::remove_all(dir_);
        log_.Clear();
        const auto clock = [] { return int64_t{1714566896789}; };
        // A twin in memory with the same seed and clock writes the very same lines.
        AnalyticsQueue twin(log_, "v", 42);
        twin.SetClock(clock);
        twin.GameStarted("Level_0001");
        twin.GameFinished(true, 0, "Level_0001");
        // The dump may order its keys differently from the file, but the length is the same in any
        // order. The extra 1 is the newline.
        const long secondLength = static_cast<long>(twin.SentThisRun()[1].dump().size()) + 1;

        AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "v", 42);
        q.SetClock(clock);
        q.GameStarted("Level_0001");
        const long firstSize = static_cast<long>(fs::file_size(EventsFile()));
        {
            // With a first line of 200 bytes and a second of 210, say, the three cases allow 220,
            // 409 and 200 bytes. The limit lasts only for this block, so the fourth event is sent
            // with room again and the held-back ones must reach the file with it.
            rc::test::FileSizeLimit full(
                static_cast<rlim_t>(firstSize + (c.cutInto >= 0 ? c.cutInto : secondLength + c.cutInto)));
            q.GameFinished(true, 0, "Level_0001");
            q.GameStarted("Level_0002");
        }
        q.GameFinished(false, 0, "Level_0002");

        size_t said = 0;
        for (const auto& l : log_.Lines()) said += l.text.find("cannot write") != std::string::npos;
        EXPECT_EQ(said, 1u) << "one line for the whole run of failures";

        const auto lines = RawLines(EventsFile());
        std::vector<std::string> ids;
        std::vector<int> seqs;
        for (size_t i = 0; i < lines.size(); ++i) {
            const json e = json::parse(lines[i], nullptr, false);
            // In the mid-line case the 20 bytes that fit stay behind as a broken line, which is
            // passed over here. The whole event must then appear again after it.
            if (e.is_discarded()) continue;
            ids.push_back(e["event_id"]);
            seqs.push_back(e["seq"]);
        }
        EXPECT_EQ(seqs, (std::vector<int>{1, 2, 3, 4})) << "every event once, in order";
        // Guards the case where only the newline was missing: that line already parses as a whole
        // event, so writing it a second time would repeat its id.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        EXPECT_EQ(AnalyticsQueue::ReadFile(log_, EventsFile()).size(), 4u);
        EXPECT_EQ(q.SentThisRun().size(), 4u);
    }
}

TEST_F(AnalyticsQueueTest, UnwritableFolderIsLoggedAndEventsStillReported) {
    fs::create_directories(dir_);
    // A regular file with this name keeps the folder from being created, and so the event file
    // from being opened.
    std::ofstream(dir_ / "analytics") << "a file where the folder should be";
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "v");
    q.GameStarted("Level_0001");
    EXPECT_TRUE(log_.Contains("analytics: cannot open"));
    EXPECT_EQ(q.SentThisRun().size(), 1u);
}

TEST_F(AnalyticsQueueTest, MissingFoldersAreCreated) {
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_ / "a" / "b", "v");
    q.GameStarted("Level_0001");
    EXPECT_EQ(AnalyticsQueue::ReadFile(log_, dir_ / "a" / "b" / "analytics" / "events.jsonl").size(), 1u);
}

}  // namespace

namespace {

// An event as a JSON document merges it: the event name first, the fields in their order, then
// the common fields, each replacing a field of its name where that stands.
std::string MergedLine(std::string_view event, const nlohmann::ordered_json& fields, const json& written) {
    // An ordered document is needed because plain json would sort the keys. Assigning to a key
    // that exists keeps its place, so a field named "event" changes the first value instead of
    // adding a second one.
    nlohmann::ordered_json e = {{"event", event}};
    for (const auto& [key, value] : fields.items()) e[key] = value;
    // Ids and times differ from run to run, so they are copied from the line under test. The
    // comparison therefore proves their place and format, and the values are checked separately.
    for (const char* key : {"event_id", "session_id", "seq", "time", "unix_ms", "version"})
        e[key] = written[key];
    // Bytes that are not UTF-8 become the replacement character instead of throwing, and valid
    // non-ASCII text stays unescaped.
    return e.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

TEST_F(AnalyticsQueueTest, AnyFieldsAreWrittenAsTheJsonDocumentOfTheEventWouldBe) {
    using ojson = nlohmann::ordered_json;
    // The literal with bad UTF-8 is split before its b because b is a hex digit and would be read
    // as part of the escape.
    const std::pair<std::string, ojson> cases[] = {
        {"tick", ojson::object()},
        {"tick", {{"i", 5}, {"neg", -7}, {"on", false}}},
        {"tick", {{"text", "quote \" backslash \\ newline \n tab \t control \x01 del \x7f é ✓"}}},
        {"tick",
         {{"bad utf-8",
           "a\xff\xfe"
           "b"},
          {"k\"ey", "v"}}},
        {"tick",
         {{"big", UINT64_MAX}, {"f", 0.1}, {"n", nullptr}, {"arr", {1, "a"}}, {"obj", {{"z", 1}, {"a", 2}}}}},
        {"we\"ird\n", {{"i", 1}}},
        {"tick", {{"seq", 99}, {"extra", true}}},  // named like common fields: these give way
        {"tick", {{"event", "renamed"}, {"version", "mine"}}},
    };
    AnalyticsQueue q = AnalyticsQueue::Open(log_, dir_, "0.1.0", 42);
    for (const auto& [event, fields] : cases) q.Send(event, fields);
    const auto lines = RawLines(EventsFile());
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const json written = json::parse(lines[i]);
        EXPECT_EQ(lines[i], MergedLine(cases[i].first, cases[i].second, written));
        EXPECT_EQ(written["seq"], i + 1);
        // Holds for the last case too, where the field "mine" must give way to the queue's own
        // version.
        EXPECT_EQ(written["version"], "0.1.0");
    }
    EXPECT_EQ(json::parse(lines[7])["event"], "renamed") << "the event's name comes from its fields";
}

// The time -1 needs rounding down, not towards zero: it is the last millisecond of the day before
// the epoch. The year 2000 is a leap year although it ends a century.
TEST_F(AnalyticsQueueTest, TimesAreUtcWithMillisecondsAcrossLeapDaysAndCenturies) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},
        {4102444800000, "2100-01-01T00:00:00.000Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
    };
    AnalyticsQueue q(log_, "v", 1);
    for (const auto& [ms, text] : cases) {
        // The value is copied into the clock under its own name, since a structured binding cannot
        // be captured directly before C++20.
        q.SetClock([ms = ms] { return ms; });
        q.GameStarted("Level_0001");
        const json e = q.SentThisRun().back();
        EXPECT_EQ(e["time"], text) << ms;
        EXPECT_EQ(e["unix_ms"], ms);
    }
}
