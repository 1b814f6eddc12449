/*
 * Keeps int and float preferences in memory and saves them as prefs.json in one folder. Load fills
 * the map when the store is opened; from then on a setter or delete that changes something raises
 * a change counter and hands a snapshot to the background writer. The job replaces the file
 * through a synced temporary and leaves its result in a mutex-guarded Disk record shared with the
 * store. Poll collects those results on the store's side and logs them. Comparing the counter with
 * the number the file holds tells whether anything is still unsaved, which Save and the destructor
 * use to wait or try again.
 */
#include "platform/prefs/PrefStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Result.h"

namespace rc {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.json";

// UTC timestamp for file names, e.g. 20240501T123456Z.
std::string FileTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Put a bad file aside under a name no earlier aside copy holds: moved, or copied when `keep`.
std::optional<fs::path> PutAside(const fs::path& file, bool keep) {
    const std::string base = file.string() + ".corrupt-" + FileTimestamp();
    // The first free name wins: the plain one, then "-2", "-3" and so on for copies made within
    // the same second. The check looks at the entry itself without following links, so a dangling
    // link also counts as taken; a plain rename would silently replace it.
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (keep)
            fs::copy_file(file, candidate, fs::copy_options::none, ec);
        else
            fs::rename(file, candidate, ec);
        // Only a name that is taken moves the loop on. A copy or rename that fails ends the
        // search, and the caller has to cope with getting no path.
        if (ec) return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}

// Open a fresh temporary file beside `target`. The usual name can be blocked (a stale
// directory or link left behind); it is cleared if it can be, else a name of our own is used.
struct TempFile {
    int fd = -1;
    fs::path path;
};

Result<TempFile> OpenTemp(const fs::path& target) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    const fs::path tmp = target.string() + ".tmp";
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, so the text is never
    // written through it into some other file.
    int fd = ::open(tmp.c_str(), kFlags | O_TRUNC, 0644);
    if (fd >= 0) return TempFile{fd, tmp};
    // Saved at once because the attempts below overwrite errno, while the final message reports
    // why the usual name could not be opened.
    const int firstErrno = errno;
    std::error_code ec;
    if (fs::remove(tmp, ec)) {
        fd = ::open(tmp.c_str(), kFlags | O_TRUNC, 0644);
        if (fd >= 0) return TempFile{fd, tmp};
    }
    // O_EXCL guarantees the file is newly created, so a name already in use gives EEXIST and the
    // next number is tried. Other errors, such as a folder without write permission, would hit the
    // other numbers too, so they end the loop.
    for (int n = 1; n < 100; ++n) {
        fs::path own = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fd = ::open(own.c_str(), kFlags | O_EXCL, 0644);
        if (fd >= 0) return TempFile{fd, std::move(own)};
        if (errno != EEXIST) break;
    }
    return Fail("cannot create " + tmp.string() + ": " + std::strerror(firstErrno));
}

// Loops because write may accept only part of the data: with 100 bytes to go and 60 taken, the
// next call starts at offset 60. On false, errno holds the reason for the caller's message.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so one is supplied; otherwise the caller would print a
            // stale, unrelated error.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Write `text` to a temporary file, sync it, then rename it over `target`.
Status ReplaceFile(const fs::path& target, const std::string& text) {
    auto opened = OpenTemp(target);
    if (!opened) return Fail(opened.error());
    const int fd = opened->fd;
    const fs::path& tmp = opened->path;
    Status done;
    // The data must reach the disk before the rename. With the order reversed, a power loss could
    // leave the final name pointing at an empty or partial file.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        done = Fail("cannot write " + tmp.string() + ": " + std::strerror(errno));
    // The descriptor is closed even after a failed write, but a close error is recorded only if
    // nothing failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && done) done = Fail("cannot close " + tmp.string() + ": " + std::strerror(errno));
    if (done && ::rename(tmp.c_str(), target.c_str()) != 0)
        done = Fail("cannot rename " + tmp.string() + " to " + target.string() + ": " + std::strerror(errno));
    // On failure the target still has its former contents, since the rename is the only step that
    // touches it; just the temporary is removed.
    if (!done) {
        ::unlink(tmp.c_str());
        return done;
    }
    // Sync the directory so the rename itself survives a power loss.
    const int dirFd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors here are ignored, because the new file is already in place under its final name.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

// Temporary files left by a run that was killed mid-save.
void RemoveStaleTemps(const fs::path& dir) {
    // This prefix covers both the usual temporary name and the numbered ones with a process id.
    // The copies put aside do not match, as they continue with ".corrupt-".
    const std::string prefix = std::string(kFileName) + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);  // files, links and empty folders; anything else stays
    }
}

// The lead byte gives the sequence length, and each following byte must start with bits 10. For
// example, 0xC3 0xA9 passes as one two-byte sequence, while 0xC3 at the end of the key fails
// because its second byte is absent.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += len;
    }
    return true;
}

}  // namespace

// What the writer's jobs report back; read and logged on the store's own thread.
struct PrefStore::Disk {
    // Result of one write attempt. Successes are reported too, so that Poll can end a run of
    // failures.
    struct Outcome {
        uint64_t changes;   // the changes the attempt wrote
        std::string error;  // empty: written
    };
    std::mutex mutex;
    // Compared with the store's changes_: with changes_ at 3 and written at 2, the newest change
    // is not in the file yet.
    uint64_t written = 0;  // changes the file holds
    int writes = 0;
    std::vector<Outcome> unreported;
};

// Without a folder the store works purely in memory: it has no writer, and Write marks each change
// as saved straight away.
PrefStore::PrefStore(Log& log) : log_(&log), disk_(std::make_shared<Disk>()) {}

// Queued jobs own shared pointers to the Disk record and the path, not to the store, so moving the
// store does not disturb them. The shared copy of the kept entries is not carried over; the next
// Write builds it again from kept_.
PrefStore::PrefStore(PrefStore&& other) noexcept
    : log_(other.log_),
      dir_(std::move(other.dir_)),
      file_(std::move(other.file_)),
      writeKey_(std::move(other.writeKey_)),
      values_(std::move(other.values_)),
      kept_(std::move(other.kept_)),
      changes_(other.changes_),
      disk_(std::move(other.disk_)),
      writer_(std::move(other.writer_)),
      failedWrites_(other.failedWrites_),
      readOnly_(other.readOnly_) {
    // The source becomes an in-memory store with a fresh Disk, and its empty folder makes its
    // destructor skip saving. If the allocation fails, disk_ stays null, which the destructor also
    // checks; the catch is needed because an exception leaving a noexcept function ends the
    // program.
    other.dir_.clear();
    other.changes_ = 0;
    try {
        other.disk_ = std::make_shared<Disk>();
    } catch (...) {
    }
}

PrefStore& PrefStore::operator=(PrefStore&& other) noexcept {
    if (this == &other) return *this;
    try {
        if (!dir_.empty()) Save();  // the store being replaced gets its last try, as on destruction
    } catch (...) {
    }
    log_ = other.log_;
    dir_ = std::move(other.dir_);
    file_ = std::move(other.file_);
    writeKey_ = std::move(other.writeKey_);
    values_ = std::move(other.values_);
    kept_ = std::move(other.kept_);
    // The cached copy describes the replaced store's kept entries; leaving it would write them
    // into the new store's file.
    keptShared_.reset();
    changes_ = other.changes_;
    disk_ = std::move(other.disk_);
    writer_ = std::move(other.writer_);
    failedWrites_ = other.failedWrites_;
    readOnly_ = other.readOnly_;
    other.dir_.clear();
    other.changes_ = 0;
    try {
        other.disk_ = std::make_shared<Disk>();
    } catch (...) {
    }
    return *this;
}

PrefStore::~PrefStore() {
    if (dir_.empty() || !disk_) return;
    try {
        Save();  // waits for the writer: nothing is left behind on quit
    } catch (...) {
        // Nothing more can be done for the change on the way out.
    }
}

PrefStore PrefStore::Open(Log& log, const fs::path& dir, std::shared_ptr<BackgroundWriter> writer) {
    PrefStore store(log);
    store.dir_ = dir;
    store.file_ = std::make_shared<const fs::path>(store.FilePath());
    store.writeKey_ = "prefs:" + store.file_->string();
    // The path, key and writer must be set before Load, because Load itself submits a write when
    // it repairs a file.
    store.writer_ = writer ? std::move(writer) : std::make_shared<BackgroundWriter>(SaveMode::SameThread);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) log.Error("prefs: cannot create folder " + dir.string() + ": " + ec.message());
    RemoveStaleTemps(dir);
    store.Load();
    return store;
}

fs::path PrefStore::FilePath() const {
    return dir_.empty() ? fs::path() : dir_ / kFileName;
}

void PrefStore::Load() {
    const fs::path file = FilePath();
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) return;  // first launch: defaults

    std::string problem;
    std::string text;
    if (!fs::is_regular_file(status)) {
        problem = "not a regular file";
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) {
            problem = std::string("cannot open: ") + std::strerror(errno);
        } else {
            std::ostringstream buf;
            buf << in.rdbuf();
            text = buf.str();
        }
    }
    if (problem.empty()) {
        // Parse does not throw; it reports a hopeless text through `unusable`, which leads to the
        // same move aside as a file that cannot be opened.
        PrefDocument doc = PrefDocument::Parse(text);
        if (doc.unusable.empty()) {
            values_ = std::move(doc.values);
            std::vector<std::string> problems = std::move(doc.problems);
            kept_ = std::move(doc);
            keptShared_.reset();
            // From here values_ is the only holder of the live values. kept_ carries just what
            // must be written back unchanged: unknown fields, unreadable entries and the version
            // number.
            kept_.values.clear();
            kept_.problems.clear();
            if (kept_.version > PrefDocument::kVersion)
                log_->Info("prefs: " + file.string() + " was written by a newer version (" +
                           std::to_string(kept_.version) +
                           "); reading what this version knows and keeping the rest as it is");
            if (problems.empty()) return;
            for (const auto& p : problems) log_->Warning("prefs: " + file.string() + ": " + p);
            // Keep the original for a look later; then write the repaired file.
            const auto copy = PutAside(file, true);
            if (!copy) {
                log_->Error("prefs: could not copy " + file.string() +
                            " aside; it stays as it is until the next change");
                // Returning without Changed leaves the damaged file as the only original, rather
                // than overwriting it with no copy made.
                return;
            }
            log_->Warning("prefs: kept the other entries of " + file.string() +
                          "; the original is copied to " + copy->string());
            Changed();
            return;
        }
        problem = doc.unusable;
    }
    const auto aside = PutAside(file, false);
    log_->Error("prefs: " + file.string() + " is unusable (" + problem + "); " +
                (aside ? "moved it aside to " + aside->string() : std::string("could not move it aside")) +
                "; starting from defaults");
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// A key stored as the other kind counts as absent: after SetFloat("a", 2.0f), GetInt("a", 7)
// returns 7, although HasKey("a") is true.
int PrefStore::GetInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

void PrefStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void PrefStore::SetFloat(std::string_view key, float value) {
    // JSON has no form for NaN or infinity. NaN also never equals itself, so Set would see a
    // change on each call.
    if (!std::isfinite(value)) {
        log_->Error("prefs: refused a non-finite float for key \"" + std::string(key) + "\"");
        return;
    }
    Set(key, value);
}

void PrefStore::Set(std::string_view key, Value value) {
    if (!IsValidUtf8(key)) {
        log_->Error("prefs: refused a key that is not valid UTF-8");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Values of different kinds compare unequal, so int 1 over float 1.0 is a change. Setting
        // an equal value while something is unsaved goes on to write, which gives a failed save
        // another try.
        if (it->second == value && !Unsaved()) return;  // no change, file already up to date
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    // An unreadable entry kept from a newer file under this key is now superseded and must not be
    // written back beside the new value.
    ForgetKept(key);
    Changed();
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    ForgetKept(key);
    Changed();
}

void PrefStore::DeleteAll() {
    // Nothing to delete still leads to a write if an earlier change has not reached the file.
    // Unknown top-level fields are left alone, since they are not preferences.
    if (values_.empty() && kept_.keptInts.empty() && kept_.keptFloats.empty() && !Unsaved()) return;
    values_.clear();
    kept_.keptInts = nlohmann::json::object();
    kept_.keptFloats = nlohmann::json::object();
    keptShared_.reset();
    Changed();
}

void PrefStore::ForgetKept(std::string_view key) {
    const std::string k(key);
    // Checked first so that the usual case, a key with nothing kept, leaves the shared copy valid
    // and spares the next Write a rebuild.
    if (!kept_.keptInts.contains(k) && !kept_.keptFloats.contains(k)) return;
    kept_.ForgetKept(key);
    keptShared_.reset();
}

void PrefStore::Changed() {
    // The count goes up before Write, because the job captures it as the change its snapshot
    // contains.
    ++changes_;
    Write();
}

bool PrefStore::Unsaved() const {
    std::lock_guard lock(disk_->mutex);
    return disk_->written < changes_;
}

int PrefStore::Writes() const {
    std::lock_guard lock(disk_->mutex);
    return disk_->writes;
}

bool PrefStore::Save() {
    if (readOnly_) return true;
    // A write already queued may be all the file lacks; wait for it before writing again.
    if (writer_ && Unsaved()) writer_->Flush();
    // Poll before retrying, so a failure of the queued write is logged before the outcome of the
    // second attempt.
    Poll();
    if (!Unsaved()) return true;
    Write();
    if (writer_) writer_->Flush();
    Poll();
    return !Unsaved();
}

void PrefStore::Write() {
    if (readOnly_) return;  // stays unsaved: written once the store may write again
    if (dir_.empty()) {
        std::lock_guard lock(disk_->mutex);
        disk_->written = changes_;
        return;
    }
    // The writer gets a copy of the values as they are now and makes the text itself, off the frame.
    if (!keptShared_) keptShared_ = std::make_shared<const PrefDocument>(kept_);
    writer_->Submit(writeKey_,
                    [disk = disk_, file = file_, kept = keptShared_, values = values_, changes = changes_] {
                        const Status saved = ReplaceFile(*file, kept->Dump(values));
                        std::lock_guard lock(disk->mutex);
                        if (saved) {
                            // Taking the maximum means the count never goes backwards, even if a
                            // job with a lower change number reports later.
                            disk->written = std::max(disk->written, changes);
                            ++disk->writes;
                        }
                        disk->unreported.push_back({changes, saved ? std::string() : saved.error()});
                    });
    Poll();
}

void PrefStore::Poll() {
    std::vector<Disk::Outcome> outcomes;
    {
        std::lock_guard lock(disk_->mutex);
        // Swapping the list out keeps the lock short: logging happens after it is released, so a
        // job that is finishing does not wait for it.
        outcomes.swap(disk_->unreported);
    }
    if (outcomes.empty()) return;
    const fs::path file = FilePath();
    for (const Disk::Outcome& o : outcomes) {
        if (!o.error.empty()) {
            // Said once; the next change, Save and the store's end all try again.
            if (failedWrites_++ == 0)
                log_->Error(
                    "prefs: could not save " + file.string() + " (" + o.error +
                    "); the change is kept in memory and saving is tried again on the next change, on "
                    "going to the background and on quit");
            continue;
        }
        // Three failures followed by a success give one error, then this line with the number 3.
        // The reset below lets a later failure be logged again.
        if (failedWrites_ > 0)
            log_->Info("prefs: saved " + file.string() + " after " + std::to_string(failedWrites_) +
                       " failed attempts");
        failedWrites_ = 0;
    }
}

}  // namespace rc
