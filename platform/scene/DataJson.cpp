/*
 * Parses JSON text while a callback follows the parser's events, so that a fault can name the
 * value being read. PointerTracker keeps one frame for each open object or array, and its position
 * is used for all faults but syntax errors, which carry a line and column instead. Read loads a
 * file and passes its text to Parse.
 */
#include "platform/scene/DataJson.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/scene/DataError.h"
#include "platform/scene/ParseContext.h"

namespace rc {

namespace {

// Follows the parser's events to know the JSON pointer of the value being read, and refuses
// duplicate keys and too deep nesting as they are met.
class PointerTracker {
public:
    explicit PointerTracker(const std::string& file) : file_(file) {}

    bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                // Tested before the push, so 256 open levels are accepted and the next one is
                // refused.
                if (frames_.size() >= static_cast<size_t>(DataJson::MaxDepth))
                    Fail("nested deeper than " + std::to_string(DataJson::MaxDepth) + " levels");
                frames_.push_back({event == E::array_start, 0, {}, {}, false});
                break;
            case E::key: {
                Frame& f = frames_.back();
                f.key = parsed.get<std::string>();
                f.hasKey = true;
                // The library would accept a repeated key without an error, so the keys met so far
                // are kept for each object.
                if (!f.keys.insert(f.key).second) Fail("duplicate key \"" + f.key + "\"");
                break;
            }
            case E::object_end:
            case E::array_end:
                frames_.pop_back();
                // A closed container is itself a finished value of its parent, so the parent's
                // index moves on only after the pop.
                ValueDone();
                break;
            case E::value:
                ValueDone();
                break;
        }
        // Returning false would make the parser discard the value.
        return true;
    }

    [[noreturn]] void Fail(const std::string& problem) const {
        ParseContext ctx(file_, nullptr);
        ctx.SetPathParts(Parts());
        ctx.Fail(problem);
    }

private:
    struct Frame {
        bool array;
        size_t index;
        std::string key;
        std::set<std::string> keys;
        bool hasKey;
    };

    void ValueDone() {
        // The index names the element about to be read: in {"a": [5, 6]} it is 1 once 5 is done,
        // so a fault in the second element is placed at "a", 1. Objects need no step, since their
        // next key replaces the old one.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    std::vector<std::string> Parts() const {
        std::vector<std::string> parts;
        // An object whose first key has not been read adds no part, so the pointer then stops at
        // the object itself.
        for (const Frame& f : frames_) {
            if (f.array)
                parts.push_back(std::to_string(f.index));
            else if (f.hasKey)
                parts.push_back(f.key);
        }
        return parts;
    }

    const std::string& file_;
    std::vector<Frame> frames_;
};

// nlohmann's message without its "[json.exception.x.n] " prefix.
std::string Plain(const nlohmann::json::exception& e) {
    std::string m = e.what();
    const size_t end = m.find("] ");
    return end == std::string::npos ? m : m.substr(end + 2);
}

}  // namespace

nlohmann::json DataJson::Parse(const std::string& text, const std::string& file) {
    PointerTracker tracker(file);
    try {
        // The parser takes its callback by value. Without std::ref it would fill a copy, and the
        // handlers below would report from a tracker with no frames. A DataError thrown by the
        // tracker is not a library exception and passes through them unchanged.
        return nlohmann::json::parse(text, std::ref(tracker));
    } catch (const nlohmann::json::parse_error& e) {
        // The message carries the line and column.
        throw DataError(file, "", "invalid JSON: " + Plain(e));
    } catch (const nlohmann::json::out_of_range& e) {
        tracker.Fail("number out of range (" + Plain(e) + ")");
    } catch (const nlohmann::json::exception& e) {
        tracker.Fail("invalid JSON: " + Plain(e));
    }
}

nlohmann::json DataJson::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(file.string(), "", "cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), file.string());
}

}  // namespace rc
