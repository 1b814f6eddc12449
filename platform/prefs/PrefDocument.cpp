/*
 * Turns the text of a prefs file into a PrefDocument and back. Parse checks that the text is a
 * JSON object, then a Reader sorts it: the version first, then unknown fields, ints and floats,
 * with entries going to values, to the kept objects or to problems. Dump starts from the kept
 * parts and lays the current values over them, so entries a newer version wrote survive a save.
 */
#include "platform/prefs/PrefDocument.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rc {
namespace {

using nlohmann::json;

// The float as the shortest decimal that reads back as the same float, so 0.1f is written "0.1".
// (Fewest digits first; the web build's standard library has no std::to_chars for floats.)
double ShortestDouble(float f) {
    if (!std::isfinite(f)) return f;
    char buf[64];
    // Tries 1 to 8 digits. 0.1f already matches at one digit and becomes the double 0.1; widened
    // directly it would be written as 0.10000000149011612. Nine digits, used after the loop,
    // identify any float.
    for (int digits = 1; digits < std::numeric_limits<float>::max_digits10; ++digits) {
        std::snprintf(buf, sizeof(buf), "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
    }
    std::snprintf(buf, sizeof(buf), "%.*g", std::numeric_limits<float>::max_digits10, static_cast<double>(f));
    return std::strtod(buf, nullptr);
}

std::string Where(const char* section, const std::string& key) {
    // Dumping the key as JSON quotes and escapes it; the replace handler keeps invalid UTF-8 from
    // throwing.
    return std::string("/") + section + "/" + json(key).dump(-1, ' ', false, json::error_handler_t::replace);
}

// An integer JSON value clamped to 32 bits; `clamped` tells whether it had to be.
int ClampedInt(const json& value, bool& clamped) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // The parser stores non-negative integers as unsigned, so they are compared as such:
    // 3000000000 becomes 2147483647 with clamped set. Read as int64_t, a value above its range
    // would turn negative and clamp to the wrong end.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        clamped = u > static_cast<uint64_t>(kMax);
        return clamped ? kMax : static_cast<int>(u);
    }
    const int64_t i = value.get<int64_t>();
    clamped = i < kMin || i > kMax;
    return i < kMin ? kMin : i > kMax ? kMax : static_cast<int>(i);
}

// Fills a PrefDocument from a parsed root object; it holds only a reference, so the document must
// outlive it.
class Reader {
public:
    explicit Reader(PrefDocument& doc) : doc_(doc) {}

    void Read(const json& root) {
        // The version comes first because Newer() decides what happens to unreadable entries, and
        // ints come before floats because ReadFloats looks for keys already taken.
        ReadVersion(root);
        for (const auto& [name, value] : root.items()) {
            if (name != "version" && name != "ints" && name != "floats") doc_.keptFields[name] = value;
        }
        ReadInts(root);
        ReadFloats(root);
    }

private:
    bool Newer() const { return doc_.version > PrefDocument::kVersion; }

    void ReadVersion(const json& root) {
        auto it = root.find("version");
        if (it == root.end()) {
            doc_.problems.push_back("/version is missing; read as version 1");
        } else if (!it->is_number_integer()) {
            doc_.problems.push_back(std::string("/version is a ") + it->type_name() +
                                    ", not an integer; read as version 1");
        } else {
            bool clamped = false;
            const int v = ClampedInt(*it, clamped);
            // Zero and negative versions leave the default of 1 in place. A version too large for
            // int is clamped to the maximum, which still counts as newer.
            if (v < PrefDocument::kVersion)
                doc_.problems.push_back("unknown /version " + it->dump() + "; read as version 1");
            else
                doc_.version = v;
        }
    }

    // The section as an object, or null when it is missing or unusable (noted).
    const json* Section(const json& root, const char* name) {
        auto it = root.find(name);
        if (it == root.end()) return nullptr;
        if (!it->is_object()) {
            doc_.problems.push_back(std::string("/") + name + " is a " + it->type_name() +
                                    ", not an object; dropped it");
            return nullptr;
        }
        return &*it;
    }

    // An entry this version cannot use: a newer file keeps it as it is, a file of this version drops it.
    void Unreadable(json& kept, const std::string& key, const json& value, const std::string& what) {
        if (Newer())
            kept[key] = value;
        else
            doc_.problems.push_back(what + "; dropped it");
    }

    void ReadInts(const json& root) {
        const json* ints = Section(root, "ints");
        if (!ints) return;
        for (const auto& [key, value] : ints->items()) {
            const std::string where = Where("ints", key);
            if (!value.is_number_integer()) {
                Unreadable(doc_.keptInts, key, value,
                           where + ": expected an integer, got " + value.type_name());
                continue;
            }
            bool clamped = false;
            const int v = ClampedInt(value, clamped);
            if (clamped && Newer()) {
                doc_.keptInts[key] = value;  // a newer version may hold wider ints
                continue;
            }
            if (clamped)
                doc_.problems.push_back(where + ": " + value.dump() +
                                        " does not fit a 32-bit integer; clamped to " + std::to_string(v));
            doc_.values[key] = v;
        }
    }

    void ReadFloats(const json& root) {
        const json* floats = Section(root, "floats");
        if (!floats) return;
        for (const auto& [key, value] : floats->items()) {
            const std::string where = Where("floats", key);
            if (!value.is_number()) {
                Unreadable(doc_.keptFloats, key, value,
                           where + ": expected a number, got " + value.type_name());
                continue;
            }
            // values holds one entry per key, so the int wins; without this check the float would
            // overwrite it.
            if (doc_.values.count(key)) {
                Unreadable(doc_.keptFloats, key, value, where + ": the key is also under /ints");
                continue;
            }
            const double d = value.get<double>();
            constexpr double kMax = std::numeric_limits<float>::max();
            // Checked before the cast, since converting a double outside float range is undefined:
            // 1e39 is clamped to about 3.4e38.
            if (std::fabs(d) > kMax) {
                if (Newer()) {
                    doc_.keptFloats[key] = value;
                    continue;
                }
                const float f = static_cast<float>(d < 0 ? -kMax : kMax);
                doc_.problems.push_back(where + ": " + value.dump() + " is out of float range; clamped to " +
                                        std::to_string(f));
                doc_.values[key] = f;
                continue;
            }
            doc_.values[key] = static_cast<float>(d);
        }
    }

    PrefDocument& doc_;
};

}  // namespace

PrefDocument PrefDocument::Parse(const std::string& text) {
    PrefDocument doc;
    if (text.empty()) {
        doc.unusable = "the file is empty";
        return doc;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax errors, numbers beyond double range, bad UTF-8: nothing in the file can be trusted.
        doc.unusable = std::string("not valid JSON (") + e.what() + ")";
        return doc;
    }
    if (!root.is_object()) {
        doc.unusable = std::string("the top level is a ") + root.type_name() + ", not an object";
        return doc;
    }
    try {
        Reader(doc).Read(root);
    } catch (const json::exception& e) {
        // Drops whatever was read before the exception, so an unusable document carries no
        // half-filled values.
        doc = PrefDocument();
        doc.unusable = std::string("cannot read it (") + e.what() + ")";
    }
    return doc;
}

std::string PrefDocument::Dump(const Values& current) const {
    json out = keptFields;
    // Writes the number that was read, so a newer file keeps its own version rather than dropping
    // to kVersion.
    out["version"] = version;
    // Kept entries go in first, so a current value under the same key replaces them.
    json ints = keptInts;
    json floats = keptFloats;
    for (const auto& [key, value] : current) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else
            floats[key] = ShortestDouble(std::get<float>(value));
    }
    out["ints"] = std::move(ints);
    out["floats"] = std::move(floats);
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void PrefDocument::ForgetKept(std::string_view key) {
    // Both sections are cleared, as a key kept under ints may now be set as a float and would
    // otherwise be written twice.
    const std::string k(key);
    keptInts.erase(k);
    keptFloats.erase(k);
}

}  // namespace rc
