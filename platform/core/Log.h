#pragma once
#include <deque>
#include <string>
#include <string_view>

namespace rc {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

/// One line written to the log.
struct LogLine {
    LogLevel level;
    std::string text;
};

/// A log: levelled lines, echoed to stderr; the latest lines are kept for reports and tests, so a
/// long session holds a bounded log. Kept lines are always valid UTF-8: bytes that are not are
/// replaced by U+FFFD.
///
/// Each engine owns one, so two engines in a process keep their own lines. How code reaches it:
///   - a component:          GetLog().Warning("...")   (the log of its scene)
///   - a system or service:  the Log& it was made with, e.g. log_.Error("...")
///   - the application:      engine.GetLog()
/// Code that runs before any engine exists (command line parsing) writes to stderr itself.
/// There is no static Log::Info(...) any more: in a component it becomes GetLog().Info(...), in a
/// system log_.Info(...) with a Log& taken in its constructor.
class Log {
public:
    Log() = default;
    /// A log echoing lines at or above `echoLevel` (see SetEchoLevel).
    explicit Log(int echoLevel) : echoLevel_(echoLevel) {}
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Write one line at a level.
    void Write(LogLevel level, std::string_view text);
    void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }

    /// Lines kept in memory at most; older ones are dropped first.
    static constexpr size_t kKeptLines = 256;
    /// Echo level that echoes nothing.
    static constexpr int kEchoNothing = static_cast<int>(LogLevel::Error) + 1;

    /// The latest lines written since the last Clear (all levels), oldest first.
    const std::deque<LogLine>& Lines() const { return lines_; }
    /// Forget the recorded lines.
    void Clear() { lines_.clear(); }
    /// Lines at or above this level are echoed to stderr (default Info; kEchoNothing silences).
    void SetEchoLevel(int level) { echoLevel_ = level; }
    /// True when some recorded line contains the text.
    bool Contains(std::string_view text) const;
    /// Name of a level ("debug", "info", "warning", "error").
    static const char* LevelName(LogLevel level);

private:
    std::deque<LogLine> lines_;
    int echoLevel_ = static_cast<int>(LogLevel::Info);
};

}  // namespace rc
