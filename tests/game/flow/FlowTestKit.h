#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/input/ScriptedInput.h"
#include "platform/ui/UiSystem.h"
#include "support/GameTestContext.h"

namespace rc::test {

// Analytics events as "event:level[:won|:lost]".
inline std::vector<std::string> EventNames(const nlohmann::json& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        std::string s = e["event"].get<std::string>() + ":" + e["level"].get<std::string>();
        if (e.contains("won")) s += e["won"].get<bool>() ? ":won" : ":lost";
        out.push_back(s);
    }
    return out;
}

// The centre of a UI element on screen, in pixels.
inline glm::vec2 CentreOf(GameTestContext& ctx, const std::string& path) {
    const SceneObject* o = ctx.GetScene().Find(path);
    for (const UiNode& n : ctx.GetEngine().Ui().Relayout())
        if (o && n.object == o) return n.rect.Center();
    ADD_FAILURE() << path << " is not on screen";
    return {};
}

// One finger through the scripted pointer: every event one frame after the one before.
class Finger {
public:
    explicit Finger(GameTestContext& ctx)
        : ctx_(ctx), dt_(ctx.Runner().Options().dt), t_(ctx.GetScene().GetTime().unscaledTime) {}
    /// Down and up on a screen point (a click on what lies there).
    void Tap(glm::vec2 screen) {
        Add(ScriptedEvent::Kind::PointerDown, glm::vec3(screen, 0.0f), false);
        Add(ScriptedEvent::Kind::PointerUp, glm::vec3(screen, 0.0f), false);
    }
    /// Down on the first world point, through the others, up on the last.
    void Drag(const std::vector<glm::vec2>& world) {
        Add(ScriptedEvent::Kind::PointerDown, glm::vec3(world.front(), 0.0f), true);
        for (size_t i = 1; i < world.size(); ++i)
            Add(ScriptedEvent::Kind::PointerMove, glm::vec3(world[i], 0.0f), true);
        Add(ScriptedEvent::Kind::PointerUp, glm::vec3(world.back(), 0.0f), true);
    }
    /// Down on a world point (held until Up).
    void Down(glm::vec2 world) { Add(ScriptedEvent::Kind::PointerDown, glm::vec3(world, 0.0f), true); }
    /// Up on a world point.
    void Up(glm::vec2 world) { Add(ScriptedEvent::Kind::PointerUp, glm::vec3(world, 0.0f), true); }
    /// Run the frames until every queued event has been delivered.
    void Play() { ctx_.Simulate(static_cast<float>(t_ - ctx_.GetScene().GetTime().unscaledTime) + dt_); }

private:
    void Add(ScriptedEvent::Kind kind, glm::vec3 p, bool world) {
        t_ += dt_;
        ScriptedEvent e;
        e.t = t_;
        e.kind = kind;
        e.hasPosition = true;
        e.hasWorld = world;
        e.world = p;
        e.screen = glm::vec2(p);
        ctx_.Runner().Script()->Add(e);
    }
    GameTestContext& ctx_;
    float dt_;
    double t_;
};

inline std::vector<glm::vec2> Line(glm::vec2 a, glm::vec2 b, int points) {
    std::vector<glm::vec2> out;
    for (int i = 0; i < points; ++i)
        out.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(points - 1)));
    return out;
}

}  // namespace rc::test
