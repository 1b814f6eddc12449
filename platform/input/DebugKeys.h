#pragma once
#include <string>

#include "platform/input/Input.h"

namespace rc {

/// The debugging aids reachable from the keyboard.
enum class DebugAction { ActivateRods, FrameOverlay, Screenshot, SlowMotion };

/// One debugging key: the key, its name as shown to people, what it does.
struct DebugKey {
    DebugAction action;
    Key key;
    const char* name;
    const char* does;
};

/// Every debugging key; the key handling, --help and the README follow this table.
inline constexpr DebugKey kDebugKeys[] = {
    {DebugAction::ActivateRods, Key::Space, "space", "activates all rods (debug)"},
    {DebugAction::FrameOverlay, Key::F3, "F3", "frame-time overlay"},
    {DebugAction::Screenshot, Key::F12, "F12", "screenshot into the user folder"},
    {DebugAction::SlowMotion, Key::S, "S", "slow motion (a quarter of the game speed) on and off"},
};

/// The key that triggers a debugging aid.
constexpr Key DebugKeyFor(DebugAction action) {
    for (const DebugKey& k : kDebugKeys)
        if (k.action == action) return k.key;
    return Key::Count;
}

/// "space activates all rods (debug), F3 frame-time overlay, ..." for help texts.
inline std::string DebugKeysText() {
    std::string s;
    for (const DebugKey& k : kDebugKeys) s += (s.empty() ? "" : ", ") + std::string(k.name) + " " + k.does;
    return s;
}

}  // namespace rc
