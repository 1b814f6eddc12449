#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace rc {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

/// One line written to the log.
struct LogLine {
    LogLevel level;
    std::string text;
};

/// The engine log: levelled lines, echoed to stderr; the latest lines are kept for reports and
/// tests, so a long session holds a bounded log. Kept lines are always valid UTF-8: bytes that
/// are not are replaced by U+FFFD.
class Log {
public:
    /// Write one line at a level.
    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    /// Lines kept in memory at most; older ones are dropped first.
    static constexpr size_t kKeptLines = 256;

    /// The latest lines written since the last Clear (all levels), oldest first.
    static const std::deque<LogLine>& Lines();
    /// Forget the recorded lines.
    static void Clear();
    /// Lines at or above this level are echoed to stderr (default Info; Error+1 silences).
    static void SetEchoLevel(int level);
    /// True when some recorded line contains the text.
    static bool Contains(std::string_view text);
    /// Name of a level ("debug", "info", "warning", "error").
    static const char* LevelName(LogLevel level);
};

}  // namespace rc
