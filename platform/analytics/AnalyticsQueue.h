#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace rc {

class Log;

/// Game analytics events, appended one JSON object a line to `analytics/events.jsonl` and flushed
/// as they are sent.
///
/// Each event carries an event id, the session id (random per run), a sequence number counted
/// from 1 within the session, the UTC time and the game's version. The latest events sent in this
/// run are also kept in memory for the headless report. Write failures are logged once and never
/// fatal: the lines not written are tried again with the next event. Every event starts on a fresh
/// line, so a line cut short (a crash, a full disk) spoils only itself.
class AnalyticsQueue {
public:
    /// A queue that keeps events in memory only; `seed` makes the ids repeatable. Problems go
    /// to `log`.
    explicit AnalyticsQueue(Log& log, std::string version = "0.0.0",
                            std::optional<uint64_t> seed = std::nullopt);
    /// A queue appending to `dir/analytics/events.jsonl` (folders created as needed).
    static AnalyticsQueue Open(Log& log, const std::filesystem::path& dir, std::string version,
                               std::optional<uint64_t> seed = std::nullopt);

    AnalyticsQueue(AnalyticsQueue&&) noexcept = default;
    AnalyticsQueue& operator=(AnalyticsQueue&&) noexcept = default;

    /// Send the game-started event for a level name ("Level_0001").
    void GameStarted(std::string_view level);
    /// Send the game-finished event; a non-empty object `props` goes under "props".
    void GameFinished(bool won, int score, std::string_view level, const nlohmann::json& props = {});
    /// Send any event: `fields` come after "event", then the common fields are added.
    void Send(std::string_view event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

    /// Events kept in memory at most; the file keeps them all.
    static constexpr size_t kKeptEvents = 64;

    /// The latest events sent since this queue was made (at most kKeptEvents), as a JSON array,
    /// in order.
    nlohmann::json SentThisRun() const;
    /// This run's session id: 32 lowercase hex digits.
    const std::string& SessionId() const { return sessionId_; }
    /// The events file; empty for an in-memory queue.
    const std::filesystem::path& FilePath() const { return path_; }
    /// Replace the clock (milliseconds since the Unix epoch), for repeatable tests.
    void SetClock(std::function<int64_t()> unixMs) { clock_ = std::move(unixMs); }

    /// Read an events file: a broken line anywhere is skipped (logged unless it is a truncated
    /// last line). A missing file reads as no events.
    static std::vector<nlohmann::json> ReadFile(Log& log, const std::filesystem::path& path);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    std::string NewId();
    void Append(const std::string& line);
    Status WriteLine(const std::string& line);

    Log* log_;
    std::string version_;
    std::mt19937_64 rng_;
    std::string sessionId_;
    int64_t seq_ = 0;
    std::filesystem::path path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool midLine_ = false;             // the file ends in a line cut short
    bool writeFailed_ = false;         // the last write failed and was logged
    std::deque<std::string> waiting_;  // lines not written yet, oldest first
    std::function<int64_t()> clock_;
    std::deque<nlohmann::json> sent_;
};

}  // namespace rc
