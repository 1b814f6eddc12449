#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/BackgroundWriter.h"
#include "platform/prefs/PrefDocument.h"

namespace rc {

class Log;

/// The player's saved key-value settings (ints and floats) in `prefs.json`.
///
/// Every change is written at once: the whole store goes to `prefs.json.tmp`, which is synced
/// and renamed over `prefs.json`, so a crash leaves either the old or the new file; when that
/// name is blocked a unique temporary name is used. The write runs on the store's writer: on
/// its thread (changes made while a write is under way are written together once it is done)
/// or on the caller's. A failed write keeps the change in memory, is logged once, and is tried
/// again on the next change, on Save and when the store goes. A key holds one value of one
/// kind; writing the other kind replaces it. A store opened with no directory lives in memory
/// only.
class PrefStore {
public:
    /// An in-memory store that never touches the disk; problems go to `log`.
    explicit PrefStore(Log& log);
    PrefStore(PrefStore&& other) noexcept;
    PrefStore& operator=(PrefStore&& other) noexcept;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;
    /// A change that could not be written yet gets one last try.
    ~PrefStore();

    /// Open the store in `dir` (created if missing) and load `dir/prefs.json`. A file that is
    /// not JSON at all is renamed aside and the store starts empty. A file with some bad
    /// entries keeps the rest: a copy of it is put aside and the repaired file written. Either
    /// way the problem is logged, naming the file. Writes go through `writer` (shared with other
    /// saved state to keep their order); without one they are made on the caller's thread.
    static PrefStore Open(Log& log, const std::filesystem::path& dir,
                          std::shared_ptr<BackgroundWriter> writer = {});

    /// The directory the store writes to; empty for an in-memory store.
    const std::filesystem::path& Dir() const { return dir_; }
    /// Path of the prefs file; empty for an in-memory store.
    std::filesystem::path FilePath() const;

    /// True when the key holds a value of either kind.
    bool HasKey(std::string_view key) const;
    /// The int under the key, or `def` when absent or a float.
    int GetInt(std::string_view key, int def = 0) const;
    /// The float under the key, or `def` when absent or an int.
    float GetFloat(std::string_view key, float def = 0.0f) const;
    /// Store an int and persist.
    void SetInt(std::string_view key, int value);
    /// Store a float and persist; a non-finite value is refused with an error.
    void SetFloat(std::string_view key, float value);
    /// Remove a key and persist.
    void DeleteKey(std::string_view key);
    /// Remove every key and persist.
    void DeleteAll();

    /// Keep every change in memory only, leaving the file as it is (a one-off run that must not
    /// touch the player's progress). Turning it off again writes pending changes on the next change or
    /// Save.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    /// True while changes stay in memory.
    bool ReadOnly() const { return readOnly_; }

    /// Write what the file lacks and wait until the writer is done (a clean quit, going to the
    /// background); true when the file is up to date (always true while read-only).
    bool Save();
    /// True when a change is held that the file does not have yet (still being written, or a
    /// write that failed).
    bool Unsaved() const;
    /// Log what the writer reports since the last call (a failed save, saving again); done by
    /// every change and Save too.
    void Poll();
    /// Files written so far.
    int Writes() const;
    /// Number of keys held.
    size_t Size() const { return values_.size(); }

private:
    using Value = PrefDocument::Value;

    struct Disk;

    void Load();
    void Set(std::string_view key, Value value);
    void Changed();
    // Drop what kept_ holds for a key.
    void ForgetKept(std::string_view key);
    // Queue the store as it is now for writing; in SameThread mode it is written on return.
    void Write();

    Log* log_;
    std::filesystem::path dir_;
    // The file and its writer key, made once on opening so a save builds neither.
    std::shared_ptr<const std::filesystem::path> file_;
    std::string writeKey_;
    PrefDocument::Values values_;
    PrefDocument kept_;  // what the file held beyond values_, written back with them
    // kept_ as the writer's jobs share it; made again after kept_ changes (which is rare)
    std::shared_ptr<const PrefDocument> keptShared_;
    uint64_t changes_ = 0;        // changes made so far; the file holds the first Disk::written of them
    std::shared_ptr<Disk> disk_;  // shared with the writer's jobs
    std::shared_ptr<BackgroundWriter> writer_;
    int failedWrites_ = 0;  // writes failed in a row; the first one is logged
    bool readOnly_ = false;
};

}  // namespace rc
