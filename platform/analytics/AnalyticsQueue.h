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

#include "platform/core/BackgroundWriter.h"
#include "platform/core/Result.h"

namespace rc {

class Log;

/// Game analytics events, appended one JSON object a line to `analytics/events.jsonl` and flushed
/// as they are sent, by the queue's writer: on its thread (events sent while a write is under way
/// are appended together next) or on the caller's.
///
/// Each event carries an event id, the session id (random per run), a sequence number counted
/// from 1 within the session, the UTC time and the game's version. The latest events sent in this
/// run are also kept in memory for the headless report. Write failures are logged once and never
/// fatal: the lines not written are tried again with the next event. Every event starts on a fresh
/// line, so a line cut short (a crash, a full disk) spoils only itself.
class AnalyticsQueue {
public:
    /// A queue that keeps events in memory only; `seed` makes the ids repeatable.
    explicit AnalyticsQueue(Log& log, std::string version = "0.0.0",
                            std::optional<uint64_t> seed = std::nullopt);
    /// A queue appending to `dir/analytics/events.jsonl` (folders created as needed). Lines go
    /// through `writer` (shared with other saved state to keep their order); without one they are
    /// written on the caller's thread.
    static AnalyticsQueue Open(Log& log, const std::filesystem::path& dir, std::string version,
                               std::optional<uint64_t> seed = std::nullopt,
                               std::shared_ptr<BackgroundWriter> writer = {});

    AnalyticsQueue(AnalyticsQueue&&) noexcept = default;
    AnalyticsQueue& operator=(AnalyticsQueue&& other) noexcept;
    /// Waits until every event sent is in the file.
    ~AnalyticsQueue();

    /// Write every event sent so far (again, for one a failed write left out) and wait until the
    /// writer is done: a clean quit, going to the background.
    void Flush();
    /// Log what the writer reports since the last call (a failed write, writing again); done by
    /// every send and Flush too.
    void Poll();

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
    struct Disk;

    std::string NewId();
    // 32 random lowercase hex digits.
    void AppendId(std::string& out);
    // Send an event whose own members, none named like a common field, are `fields` as JSON text
    // ("key":value pairs joined by commas; empty for none).
    void SendLine(std::string_view event, std::string_view fields);
    // Keep a finished line for the report and queue it for the file.
    void Keep(std::string line);
    void Append(std::string line);
    // Queue a job that writes every line waiting, oldest first.
    void Drain();

    Log* log_;
    std::string version_;
    std::mt19937_64 rng_;
    std::string sessionId_;
    int64_t seq_ = 0;
    std::filesystem::path path_;
    std::shared_ptr<Disk> disk_;  // the open file, shared with the writer's jobs; null: memory only
    std::shared_ptr<BackgroundWriter> writer_;
    bool writeFailed_ = false;  // the last write failed and was logged
    std::function<int64_t()> clock_;
    std::deque<std::string> sent_;  // the lines as written; read back when asked for
};

}  // namespace rc
