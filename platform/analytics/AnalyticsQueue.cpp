#include "platform/analytics/AnalyticsQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/Log.h"

namespace rc {
namespace fs = std::filesystem;

namespace {

int64_t SystemUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The event lines are written by hand, not through a JSON document: building and dumping one
// costs the frame that sends the event tens of microseconds, most of a frame's game logic.

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// `s` as a JSON string: plain printable ASCII as it is, anything else as the JSON library writes
// it (escaped, with bytes that are not UTF-8 replaced).
void AppendString(std::string& out, std::string_view s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '"' &&
               c != '\\';
    });
    if (!plain) {
        out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += s;
    out += '"';
}

void AppendValue(std::string& out, const nlohmann::ordered_json& v) {
    using Type = nlohmann::ordered_json::value_t;
    switch (v.type()) {
        case Type::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case Type::number_integer:
            AppendInt(out, v.get<int64_t>());
            return;
        case Type::string:
            AppendString(out, v.get_ref<const std::string&>());
            return;
        default:
            out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

void AppendDigits(std::string& out, int64_t v, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = static_cast<char>('0' + v % 10);
    out.append(buf, static_cast<size_t>(width));
}

// ISO-8601 UTC with milliseconds, e.g. 2024-05-01T12:34:56.789Z (years 0 to 9999).
void AppendIsoTime(std::string& out, int64_t unixMs) {
    const auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    const int64_t days = floorDiv(unixMs, 86'400'000);
    int64_t msOfDay = unixMs - days * 86'400'000;
    // Civil date from days since 1970-01-01 (proleptic Gregorian, eras of 400 years).
    const int64_t z = days + 719'468;
    const int64_t era = floorDiv(z, 146'097);
    const int64_t doe = z - era * 146'097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = std::clamp<int64_t>(yoe + era * 400 + (month <= 2), 0, 9999);
    AppendDigits(out, year, 4);
    out += '-';
    AppendDigits(out, month, 2);
    out += '-';
    AppendDigits(out, day, 2);
    out += 'T';
    AppendDigits(out, msOfDay / 3'600'000, 2);
    msOfDay %= 3'600'000;
    out += ':';
    AppendDigits(out, msOfDay / 60'000, 2);
    msOfDay %= 60'000;
    out += ':';
    AppendDigits(out, msOfDay / 1000, 2);
    out += '.';
    AppendDigits(out, msOfDay % 1000, 3);
    out += 'Z';
}

// Keys every event carries; fields that use one go through the slower merge of Send.
bool IsCommonKey(std::string_view key) {
    for (std::string_view k : {"event", "event_id", "session_id", "seq", "time", "unix_ms", "version"})
        if (key == k) return true;
    return false;
}

std::mt19937_64 MakeRng(std::optional<uint64_t> seed) {
    if (seed) return std::mt19937_64(*seed);
    std::random_device rd;
    const uint64_t hi = rd(), lo = rd();
    return std::mt19937_64((hi << 32) ^ lo ^ static_cast<uint64_t>(SystemUnixMs()));
}

// True when the file exists, is not empty and its last byte is not a newline.
bool EndsMidLine(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open() || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char c = '\n';
    in.get(c);
    return c != '\n';
}

}  // namespace

// The events file and the lines on their way to it. `file`, `midLine` and `waiting` belong to
// the writer's jobs (which run one at a time); the rest is guarded by the mutex.
struct AnalyticsQueue::Disk {
    struct Outcome {
        bool allWritten;
        std::string error;
    };
    std::unique_ptr<std::FILE, FileCloser> file;
    bool midLine = false;             // the file ends in a line cut short
    std::deque<std::string> waiting;  // lines not written yet, oldest first

    std::mutex mutex;
    std::deque<std::string> sent;  // lines sent, not yet taken by a job
    uint64_t sentCount = 0;        // lines ever put in `sent`
    uint64_t takenCount = 0;       // lines ever taken from it
    std::vector<Outcome> unreported;

    /// Write the lines sent before the `upTo`th one (and any a failed write left out): a job
    /// writes only what was sent before it was queued, so it never passes jobs queued after it.
    void WriteWaiting(uint64_t upTo);
    Status WriteLine(const std::string& line);
};

AnalyticsQueue& AnalyticsQueue::operator=(AnalyticsQueue&& other) noexcept {
    if (this == &other) return *this;
    try {
        Flush();
    } catch (...) {
    }
    log_ = other.log_;
    version_ = std::move(other.version_);
    rng_ = other.rng_;
    sessionId_ = std::move(other.sessionId_);
    seq_ = other.seq_;
    path_ = std::move(other.path_);
    disk_ = std::move(other.disk_);
    writer_ = std::move(other.writer_);
    writeFailed_ = other.writeFailed_;
    clock_ = std::move(other.clock_);
    sent_ = std::move(other.sent_);
    return *this;
}

AnalyticsQueue::~AnalyticsQueue() {
    try {
        Flush();
    } catch (...) {
    }
}

AnalyticsQueue::AnalyticsQueue(Log& log, std::string version, std::optional<uint64_t> seed)
    : log_(&log), version_(std::move(version)), rng_(MakeRng(seed)), clock_(SystemUnixMs) {
    sessionId_ = NewId();
}

AnalyticsQueue AnalyticsQueue::Open(Log& log, const fs::path& dir, std::string version,
                                    std::optional<uint64_t> seed, std::shared_ptr<BackgroundWriter> writer) {
    AnalyticsQueue q(log, std::move(version), seed);
    const fs::path folder = dir / "analytics";
    q.path_ = folder / "events.jsonl";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A crash mid-write leaves a partial last line; end it so the next event starts a line of its own.
    const bool partial = EndsMidLine(q.path_);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(q.path_.c_str(), "ab"));
    if (!file) {
        log.Error("analytics: cannot open " + q.path_.string() + " (" + std::strerror(errno) +
                  "); events are kept in memory only");
        return q;
    }
    q.disk_ = std::make_shared<Disk>();
    q.disk_->file = std::move(file);
    q.disk_->midLine = partial;
    q.writer_ = writer ? std::move(writer) : std::make_shared<BackgroundWriter>(SaveMode::SameThread);
    return q;
}

std::string AnalyticsQueue::NewId() {
    std::string id;
    AppendId(id);
    return id;
}

void AnalyticsQueue::AppendId(std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int half = 0; half < 2; ++half) {
        const uint64_t bits = rng_();
        for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(bits >> shift) & 0xf];
    }
}

void AnalyticsQueue::GameStarted(std::string_view level) {
    std::string fields = "\"level\":";
    AppendString(fields, level);
    SendLine("game_started", fields);
}

void AnalyticsQueue::GameFinished(bool won, int score, std::string_view level, const nlohmann::json& props) {
    std::string fields = won ? "\"won\":true,\"score\":" : "\"won\":false,\"score\":";
    AppendInt(fields, score);
    fields += ",\"level\":";
    AppendString(fields, level);
    if (props.is_object() && !props.empty()) {
        fields += ",\"props\":";
        fields += props.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else if (!props.is_null() && !(props.is_object() && props.empty())) {
        log_->Warning("analytics: game_finished props must be an object; dropped " +
                      props.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    SendLine("game_finished", fields);
}

void AnalyticsQueue::Send(std::string_view event, nlohmann::ordered_json fields) {
    bool plain = fields.is_object() || fields.is_null();
    if (fields.is_object())
        for (const auto& [key, value] : fields.items()) plain = plain && !IsCommonKey(key);
    if (plain) {
        std::string text;
        if (fields.is_object())
            for (const auto& [key, value] : fields.items()) {
                if (!text.empty()) text += ',';
                AppendString(text, key);
                text += ':';
                AppendValue(text, value);
            }
        SendLine(event, text);
        return;
    }
    // A field named like a common one: the document merges them, the common value last.
    const int64_t now = clock_();
    nlohmann::ordered_json e = {{"event", event}};
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) e[key] = std::move(value);
    }
    e["event_id"] = NewId();
    e["session_id"] = sessionId_;
    e["seq"] = ++seq_;
    std::string time;
    AppendIsoTime(time, now);
    e["time"] = time;
    e["unix_ms"] = now;
    e["version"] = version_;
    Keep(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AnalyticsQueue::SendLine(std::string_view event, std::string_view fields) {
    const int64_t now = clock_();
    std::string line;
    line.reserve(192 + fields.size());
    line += "{\"event\":";
    AppendString(line, event);
    if (!fields.empty()) {
        line += ',';
        line += fields;
    }
    line += ",\"event_id\":\"";
    AppendId(line);
    line += "\",\"session_id\":\"";
    line += sessionId_;
    line += "\",\"seq\":";
    AppendInt(line, ++seq_);
    line += ",\"time\":\"";
    AppendIsoTime(line, now);
    line += "\",\"unix_ms\":";
    AppendInt(line, now);
    line += ",\"version\":";
    AppendString(line, version_);
    line += '}';
    Keep(std::move(line));
}

void AnalyticsQueue::Keep(std::string line) {
    if (sent_.size() >= kKeptEvents) sent_.pop_front();
    sent_.push_back(line);
    Append(std::move(line));
}

void AnalyticsQueue::Append(std::string line) {
    if (!disk_) return;
    {
        std::lock_guard lock(disk_->mutex);
        disk_->sent.push_back(std::move(line));
        ++disk_->sentCount;
    }
    Drain();
    Poll();
}

void AnalyticsQueue::Drain() {
    uint64_t upTo = 0;
    {
        std::lock_guard lock(disk_->mutex);
        upTo = disk_->sentCount;
    }
    // No key: each drain keeps its place in line behind what was queued before it (progress saved
    // before an event reaches the disk before it).
    writer_->Submit("", [disk = disk_, upTo] { disk->WriteWaiting(upTo); });
}

void AnalyticsQueue::Flush() {
    if (!disk_) return;
    Drain();  // also retries lines a failed write left out
    writer_->Flush();
    Poll();
}

void AnalyticsQueue::Poll() {
    if (!disk_) return;
    std::vector<Disk::Outcome> outcomes;
    {
        std::lock_guard lock(disk_->mutex);
        outcomes.swap(disk_->unreported);
    }
    for (const Disk::Outcome& o : outcomes) {
        if (o.allWritten) {
            if (writeFailed_) log_->Info("analytics: writing to " + path_.string() + " again");
            writeFailed_ = false;
            continue;
        }
        if (!writeFailed_)
            log_->Error("analytics: cannot write " + path_.string() + ": " + o.error +
                        "; events not written are tried again with the next one");
        writeFailed_ = true;
    }
}

void AnalyticsQueue::Disk::WriteWaiting(uint64_t upTo) {
    // Lines a failed write left out go first, in order; the oldest go when too many wait.
    constexpr size_t kMaxWaiting = 1000;
    {
        std::lock_guard lock(mutex);
        for (; !sent.empty() && takenCount < upTo; ++takenCount) {
            if (waiting.size() >= kMaxWaiting) waiting.pop_front();
            waiting.push_back(std::move(sent.front()));
            sent.pop_front();
        }
    }
    if (waiting.empty()) return;
    Status written;
    while (!waiting.empty() && (written = WriteLine(waiting.front()))) waiting.pop_front();
    std::lock_guard lock(mutex);
    unreported.push_back({waiting.empty(), written ? std::string() : written.error()});
}

Status AnalyticsQueue::Disk::WriteLine(const std::string& line) {
    // One write(2) straight to the file: nothing stays in a buffer to be glued to a later line,
    // and a line cut short is ended before the next one starts.
    std::string text;
    if (midLine) text += '\n';
    const size_t start = text.size();
    text += line;
    text += '\n';
    const int fd = ::fileno(file.get());
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? ENOSPC : errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done > 0) midLine = text[done - 1] != '\n';
    // Only the newline missing: the event is all there, and writing it again would repeat it.
    if (done >= start + line.size()) return {};
    return Fail(std::strerror(error));
}

nlohmann::json AnalyticsQueue::SentThisRun() const {
    nlohmann::json out = nlohmann::json::array();
    for (const std::string& line : sent_) out.push_back(nlohmann::json::parse(line));
    return out;
}

std::vector<nlohmann::json> AnalyticsQueue::ReadFile(Log& log, const fs::path& path) {
    std::vector<nlohmann::json> events;
    std::error_code ec;
    if (!fs::exists(path, ec)) return events;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        log.Error("analytics: cannot read " + path.string() + ": " + std::strerror(errno));
        return events;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    size_t last = lines.size();
    while (last > 0 && lines[last - 1].empty()) --last;  // index past the last non-empty line

    for (size_t i = 0; i < last; ++i) {
        if (lines[i].empty()) continue;
        nlohmann::json e = nlohmann::json::parse(lines[i], nullptr, false);
        if (!e.is_discarded() && e.is_object()) {
            events.push_back(std::move(e));
        } else if (i + 1 == last) {
            log.Info("analytics: skipped a truncated last line in " + path.string());
        } else {
            log.Warning("analytics: skipped corrupt line " + std::to_string(i + 1) + " of " + path.string());
        }
    }
    return events;
}

}  // namespace rc
