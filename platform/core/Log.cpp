#include "platform/core/Log.h"

#include <cstdio>

namespace rc {
namespace {
std::deque<LogLine>& Store() {
    static std::deque<LogLine> lines;
    return lines;
}
int& EchoLevel() {
    static int level = static_cast<int>(LogLevel::Info);
    return level;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& lines = Store();
    if (lines.size() >= kKeptLines) lines.pop_front();
    lines.push_back({level, std::string(text)});
    if (static_cast<int>(level) >= EchoLevel()) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
}

const std::deque<LogLine>& Log::Lines() { return Store(); }
void Log::Clear() { Store().clear(); }
void Log::SetEchoLevel(int level) { EchoLevel() = level; }

bool Log::Contains(std::string_view text) {
    for (const auto& l : Store())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace rc
