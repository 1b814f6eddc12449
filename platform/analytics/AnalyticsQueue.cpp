#include "platform/analytics/AnalyticsQueue.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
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

// ISO-8601 UTC with milliseconds, e.g. 2024-05-01T12:34:56.789Z.
std::string IsoTime(int64_t unixMs) {
    int64_t secs = unixMs / 1000;
    int64_t ms = unixMs % 1000;
    if (ms < 0) {
        ms += 1000;
        secs -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    const size_t n = std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof(buf) - n, ".%03dZ", static_cast<int>(ms));
    return buf;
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
    char buf[33];
    std::snprintf(buf, sizeof(buf), "%016llx%016llx", static_cast<unsigned long long>(rng_()),
                  static_cast<unsigned long long>(rng_()));
    return buf;
}

void AnalyticsQueue::GameStarted(std::string_view level) {
    Send("game_started", {{"level", level}});
}

void AnalyticsQueue::GameFinished(bool won, int score, std::string_view level, const nlohmann::json& props) {
    nlohmann::ordered_json fields = {{"won", won}, {"score", score}, {"level", level}};
    if (props.is_object() && !props.empty()) {
        fields["props"] = nlohmann::ordered_json::parse(props.dump());
    } else if (!props.is_null() && !(props.is_object() && props.empty())) {
        log_->Warning("analytics: game_finished props must be an object; dropped " + props.dump());
    }
    Send("game_finished", std::move(fields));
}

void AnalyticsQueue::Send(std::string_view event, nlohmann::ordered_json fields) {
    const int64_t now = clock_();
    nlohmann::ordered_json e = {{"event", event}};
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) e[key] = std::move(value);
    }
    e["event_id"] = NewId();
    e["session_id"] = sessionId_;
    e["seq"] = ++seq_;
    e["time"] = IsoTime(now);
    e["unix_ms"] = now;
    e["version"] = version_;
    const std::string line = e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (sent_.size() >= kKeptEvents) sent_.pop_front();
    sent_.push_back(line);
    Append(line);
}

void AnalyticsQueue::Append(const std::string& line) {
    if (!disk_) return;
    {
        std::lock_guard lock(disk_->mutex);
        disk_->sent.push_back(line);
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
