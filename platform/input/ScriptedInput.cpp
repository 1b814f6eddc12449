/*
 * Turns a JSON script of timed events into per-frame input. Load reads a file and hands it to
 * Parse, which checks each event and returns them in file order; the constructor then sorts them
 * by time. Poll walks the sorted list with next_, which only moves forward, and writes the due
 * events into the frame or passes them to the invoke handler. Add inserts into the part not yet
 * played. World and UI positions become pixels only when their event plays, through the functions
 * set beforehand.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/scene/DataError.h"
#include "platform/scene/DataJson.h"
#include "platform/scene/ParseContext.h"

namespace rc {

ScriptedInput::ScriptedInput(std::vector<ScriptedEvent> events) : events_(std::move(events)) {
    // The sort is stable so that events with equal times keep their script order, such as a move,
    // a press and a release all at 1.0.
    std::stable_sort(events_.begin(), events_.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
}

void ScriptedInput::Add(const ScriptedEvent& e) {
    // The search starts at next_ so that an event dated in the past cannot land among those
    // already played, which would push a played event back under next_ and repeat it. With next_
    // at 3 and a time earlier than all that is left, the event goes in at index 3 and is the next
    // to play. Among waiting events of the same time it goes last.
    auto it = std::upper_bound(events_.begin() + static_cast<long>(next_), events_.end(), e,
                               [](const auto& a, const auto& b) { return a.t < b.t; });
    events_.insert(it, e);
}

std::vector<ScriptedEvent> ScriptedInput::Load(const std::string& file) {
    return Parse(DataJson::Read(file), file);
}

namespace {
// A coordinate of a scripted position: any number a float holds (the screen clamps it later).
float Coordinate(const nlohmann::json& v, ParseContext& ctx) {
    const double d = v.get<double>();
    // Checked before the cast, while the value is still a double: 1e39 is a valid double but more
    // than a float holds.
    if (!std::isfinite(d) || std::abs(d) > FLT_MAX) ctx.Fail("coordinate out of range");
    return static_cast<float>(d);
}
}  // namespace

std::vector<ScriptedEvent> ScriptedInput::Parse(const nlohmann::json& doc, const std::string& file) {
    ParseContext ctx(file, nullptr);
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
        ctx.Fail("expected {\"events\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "events") {
            PointerScope s(ctx, it.key());
            ctx.Fail("unknown field \"" + it.key() + "\"");
        }
    PointerScope se(ctx, "events");
    std::vector<ScriptedEvent> out;
    const auto& list = doc["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        PointerScope si(ctx, i);
        const auto& e = list[i];
        if (!e.is_object()) ctx.Fail("expected an event object");
        ScriptedEvent ev;
        // ev.kind already defaults to PointerMove, so a separate flag has to tell whether the
        // script named a kind.
        bool kindSet = false;
        for (auto it = e.begin(); it != e.end(); ++it) {
            PointerScope sk(ctx, it.key());
            const auto& v = it.value();
            const std::string& k = it.key();
            if (k == "t") {
                if (!v.is_number() || v.get<double>() < 0) ctx.Fail("expected a time in seconds >= 0");
                ev.t = v.get<double>();
            } else if (k == "pointer") {
                if (!v.is_string()) ctx.Fail("expected \"down\", \"move\" or \"up\"");
                std::string p = v.get<std::string>();
                if (p == "down")
                    ev.kind = ScriptedEvent::Kind::PointerDown;
                else if (p == "move")
                    ev.kind = ScriptedEvent::Kind::PointerMove;
                else if (p == "up")
                    ev.kind = ScriptedEvent::Kind::PointerUp;
                else
                    ctx.Fail("expected \"down\", \"move\" or \"up\", got \"" + p + "\"");
                kindSet = true;
            } else if (k == "world" || k == "screen") {
                // A third element is accepted but not read; a world position is put on z = 0
                // below.
                if (!v.is_array() || v.size() < 2 || v.size() > 3 || !v[0].is_number() || !v[1].is_number())
                    ctx.Fail("expected [x, y]");
                ev.hasPosition = true;
                glm::vec2 p;
                for (int c = 0; c < 2; ++c) {
                    PointerScope sc(ctx, static_cast<size_t>(c));
                    p[c] = Coordinate(v[static_cast<size_t>(c)], ctx);
                }
                if (k == "world") {
                    ev.hasWorld = true;
                    ev.world = glm::vec3(p, 0.0f);
                } else {
                    ev.screen = p;
                }
            } else if (k == "ui") {
                if (!v.is_string() || v.get<std::string>().empty())
                    ctx.Fail("expected the path of a UI element (e.g. \"Canvas/InGameUI/HintButton\")");
                ev.hasPosition = true;
                ev.hasWorld = false;
                ev.ui = v.get<std::string>();
            } else if (k == "key") {
                // Key::Count is the answer for an unknown name. It must not get through, because
                // Poll uses the key as an index into keyDown.
                if (!v.is_string() || KeyFromName(v.get<std::string>()) == Key::Count)
                    ctx.Fail("unknown key (space, escape, enter, f3, f12, r, n, h, s, arrows)");
                ev.kind = ScriptedEvent::Kind::Key;
                ev.key = KeyFromName(v.get<std::string>());
                kindSet = true;
            } else if (k == "invoke") {
                if (!v.is_string() || v.get<std::string>().empty()) ctx.Fail("expected an operation name");
                ev.kind = ScriptedEvent::Kind::Invoke;
                ev.invoke = v.get<std::string>();
                kindSet = true;
            } else {
                ctx.Fail("unknown field \"" + k + "\"");
            }
        }
        // ev.t defaults to 0, so a missing time shows only in the JSON itself. Both checks run
        // after the scope of the single key has closed, so the error points at the whole event.
        if (!e.contains("t")) ctx.Fail("an event needs a time \"t\"");
        if (!kindSet) ctx.Fail("an event needs one of \"pointer\", \"key\" or \"invoke\"");
        out.push_back(ev);
    }
    return out;
}

void ScriptedInput::Poll(InputFrame& frame, const InputFrame&, double unscaledTime) {
    bool buttonChanged = false;
    // The small tolerance absorbs rounding in summed frame times: ten steps of 0.1 add up to
    // 0.9999999999999999, which still plays an event set for 1.0.
    while (next_ < events_.size() && events_[next_].t <= unscaledTime + 1e-9) {
        const ScriptedEvent& e = events_[next_];
        const bool changesButton =
            e.kind == ScriptedEvent::Kind::PointerDown || e.kind == ScriptedEvent::Kind::PointerUp;
        // The event stays at next_, and those behind it wait too, even moves and keys, so the
        // script order holds.
        if (changesButton && buttonChanged) break;  // the rest waits for the next frame
        ++next_;
        if (e.hasPosition) {
            // Input keeps the result on the screen (a point far off the world may map to none).
            if (!e.ui.empty()) {
                // An element that is not on the screen leaves the pointer where it was.
                if (const auto at = uiToScreen_ ? uiToScreen_(e.ui) : std::nullopt) frame.mousePosition = *at;
            } else if (e.hasWorld && worldToScreen_) {
                frame.mousePosition = worldToScreen_(e.world);
            } else if (!e.hasWorld) {
                // Reached only without a world position. A world position with no converter set
                // leaves the pointer where it was, rather than reading the unset screen value.
                frame.mousePosition = e.screen;
            }
        }
        switch (e.kind) {
            case ScriptedEvent::Kind::PointerDown:
                frame.mouseDown[0] = true;
                frame.mouseHeld[0] = true;
                buttonChanged = true;
                break;
            case ScriptedEvent::Kind::PointerUp:
                // The held flag is read from the frame passed in, so it must arrive there carried
                // over from the frame before. A release with nothing held reports no mouseUp.
                if (frame.mouseHeld[0]) frame.mouseUp[0] = true;
                frame.mouseHeld[0] = false;
                buttonChanged = true;
                break;
            case ScriptedEvent::Kind::PointerMove:
                break;
            case ScriptedEvent::Kind::Key:
                frame.keyDown[static_cast<int>(e.key)] = true;
                break;
            case ScriptedEvent::Kind::Invoke:
                if (invoke_) invoke_(e.invoke);
                break;
        }
        // Runs after the switch so that the position of a press is on the path, while that of a
        // release, which has just cleared the held flag, is not.
        if (e.hasPosition && frame.mouseHeld[0]) frame.pointerPath.push_back(frame.mousePosition);
    }
}

}  // namespace rc
