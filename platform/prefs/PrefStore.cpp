#include "platform/prefs/PrefStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/core/Log.h"

namespace rc {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.json";
constexpr int kFormatVersion = 1;

struct Loaded {
    std::map<std::string, std::variant<int, float>, std::less<>> values;
    std::string error;  // empty on success
};

// Parse the text of a prefs file; on any problem `error` says what is wrong and where.
Loaded Parse(const std::string& text) {
    Loaded out;
    if (text.empty()) {
        out.error = "the file is empty";
        return out;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        out.error = std::string("not valid JSON (") + e.what() + ")";
        return out;
    }
    if (!doc.is_object()) {
        out.error = "the top level is not an object";
        return out;
    }
    for (const auto& [name, _] : doc.items()) {
        if (name != "version" && name != "ints" && name != "floats") {
            out.error = "unknown field /" + name;
            return out;
        }
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) {
        out.error = "/version is missing or not an integer";
        return out;
    }
    if (version->get<int64_t>() != kFormatVersion) {
        out.error = "unknown /version " + version->dump();
        return out;
    }
    for (const char* section : {"ints", "floats"}) {
        auto it = doc.find(section);
        if (it == doc.end() || !it->is_object()) {
            out.error = std::string("/") + section + " is missing or not an object";
            return out;
        }
    }
    for (const auto& [key, value] : doc["ints"].items()) {
        const std::string where = "/ints/" + nlohmann::json(key).dump();
        if (!value.is_number_integer()) {
            out.error = where + ": expected an integer, got " + value.type_name();
            return out;
        }
        const bool fits =
            value.is_number_unsigned()
                ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                      value.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            out.error = where + ": " + value.dump() + " does not fit a 32-bit integer";
            return out;
        }
        out.values[key] = static_cast<int>(value.get<int64_t>());
    }
    for (const auto& [key, value] : doc["floats"].items()) {
        const std::string where = "/floats/" + nlohmann::json(key).dump();
        if (!value.is_number()) {
            out.error = where + ": expected a number, got " + value.type_name();
            return out;
        }
        const float f = static_cast<float>(value.get<double>());
        if (!std::isfinite(f)) {
            out.error = where + ": " + value.dump() + " is out of float range";
            return out;
        }
        if (out.values.count(key)) {
            out.error = where + ": the key is also under /ints";
            return out;
        }
        out.values[key] = f;
    }
    return out;
}

// The float as the shortest decimal that reads back as the same float, so 0.1f is written "0.1".
double ShortestDouble(float f) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// UTC timestamp for file names, e.g. 20240501T123456Z.
std::string FileTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Move a bad file out of the way under a name no earlier aside copy holds.
std::optional<fs::path> MoveAside(const fs::path& file) {
    const std::string base = file.string() + ".corrupt-" + FileTimestamp();
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        fs::rename(file, candidate, ec);
        if (ec) return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}

// Write `text` to `tmp`, flush and sync it, then rename it over `target`.
bool ReplaceFile(const fs::path& tmp, const fs::path& target, const std::string& text, std::string& error) {
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = ok && std::fflush(f) == 0;
    ok = ok && ::fsync(::fileno(f)) == 0;
    if (!ok) error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    if (std::fclose(f) != 0 && ok) {
        error = "cannot close " + tmp.string() + ": " + std::strerror(errno);
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(tmp, target, ec);
        if (ec) {
            error = "cannot rename " + tmp.string() + " to " + target.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
    // Sync the directory so the rename itself survives a power loss.
    const int dirFd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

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

PrefStore PrefStore::Open(const fs::path& dir) {
    PrefStore store;
    store.dir_ = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) Log::Error("prefs: cannot create folder " + dir.string() + ": " + ec.message());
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
        Loaded loaded = Parse(text);
        if (loaded.error.empty()) {
            values_ = std::move(loaded.values);
            return;
        }
        problem = loaded.error;
    }
    const auto aside = MoveAside(file);
    Log::Error("prefs: " + file.string() + " is unusable (" + problem + "); " +
               (aside ? "moved it aside to " + aside->string() : std::string("could not move it aside")) +
               "; starting from defaults");
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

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
    if (!std::isfinite(value)) {
        Log::Error("prefs: refused a non-finite float for key \"" + std::string(key) + "\"");
        return;
    }
    Set(key, value);
}

void PrefStore::Set(std::string_view key, Value value) {
    if (!IsValidUtf8(key)) {
        Log::Error("prefs: refused a key that is not valid UTF-8");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value && !dirty_) return;  // no change, file already up to date
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    dirty_ = true;
    Write();
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
    Write();
}

void PrefStore::DeleteAll() {
    if (values_.empty() && !dirty_) return;
    values_.clear();
    dirty_ = true;
    Write();
}

bool PrefStore::Save() {
    return !dirty_ || Write();
}

bool PrefStore::Write() {
    if (readOnly_) return true;  // stays dirty: written once the store may write again
    if (dir_.empty()) {
        dirty_ = false;
        return true;
    }
    nlohmann::json doc = {{"version", kFormatVersion},
                          {"ints", nlohmann::json::object()},
                          {"floats", nlohmann::json::object()}};
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value))
            doc["ints"][key] = *i;
        else
            doc["floats"][key] = ShortestDouble(std::get<float>(value));
    }
    const fs::path file = FilePath();
    std::string error;
    if (!ReplaceFile(file.string() + ".tmp", file, doc.dump(2) + "\n", error)) {
        Log::Error("prefs: could not save " + file.string() + " (" + error +
                   "); the change is kept in memory");
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace rc
