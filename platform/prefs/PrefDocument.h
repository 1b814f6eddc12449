#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rc {

/// The contents of a `prefs.json` file: the values this version reads, and everything else the
/// file held, kept so that writing the file back loses nothing.
///
/// The format is `{"version": 1, "ints": {key: int}, "floats": {key: number}}`. Reading is
/// forgiving: a value of the wrong kind is dropped, an int beyond 32 bits or a float beyond
/// float range is clamped, and each is noted in `problems`; fields the format does not know are
/// kept as they are. A file from a newer version is read as far as this version understands it:
/// entries it cannot read are kept untouched, and its version number is written back.
struct PrefDocument {
    using Value = std::variant<int, float>;
    using Values = std::map<std::string, Value, std::less<>>;

    /// The format version this code writes.
    static constexpr int kVersion = 1;

    Values values;
    /// Top-level fields other than version, ints and floats.
    nlohmann::json keptFields = nlohmann::json::object();
    /// Entries of a newer file's "ints" and "floats" that this version cannot read.
    nlohmann::json keptInts = nlohmann::json::object();
    nlohmann::json keptFloats = nlohmann::json::object();
    /// The version found in the file (at least kVersion).
    int version = kVersion;
    /// What was dropped or changed while reading, one sentence each.
    std::vector<std::string> problems;
    /// Set when nothing could be read at all (not JSON, not an object); says why.
    std::string unusable;

    /// Read the text of a prefs file. Never throws.
    static PrefDocument Parse(const std::string& text);
    /// The file text for `values`, with everything kept from the file read.
    std::string Dump(const Values& current) const;
    /// Forget the entries kept for a key, once the key is set or deleted here.
    void ForgetKept(std::string_view key);
};

}  // namespace rc
