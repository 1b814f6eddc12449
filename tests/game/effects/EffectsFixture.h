#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/effects/ColorsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/scene/Scene.h"

namespace rc::test {

/// A bare engine on the build's assets with a palette of n plain colours (ids 0..n-1: red,
/// green, blue, then greys), frames of 1/32 s so that game times stay exact.
class EffectsFixture {
public:
    explicit EffectsFixture(int colours = 3) {
        EngineOptions o;
        o.dataDir = ROLLCUP_TEST_ASSET_DIR;
        engine = std::make_unique<Engine>(o);
        palette = GetScene().CreateObject("Palette")->AddComponent<ColorsManager>();
        const glm::vec4 base[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < colours; ++i) {
            const glm::vec4 c = i < 3 ? base[i] : glm::vec4(glm::vec3(0.1f * float(i)), 1.0f);
            palette->ColorsList.push_back(c);
            palette->MaterialsList.push_back(
                std::make_shared<const Material>("P" + std::to_string(i), ShaderKind::Lit, c));
        }
        engine->GetLog().Clear();
    }
    Scene& GetScene() { return engine->GetScene(); }
    double Now() { return GetScene().GetTime().time; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Frame(kDt);
    }
    /// Run frames until `seconds` of game time have passed since `from`.
    void StepUntil(double from, double seconds) {
        while (Now() - from < seconds - 1e-9) Step();
    }
    /// Number of log lines containing a text.
    int LogCount(const std::string& text) {
        int n = 0;
        for (const auto& line : engine->GetLog().Lines())
            if (line.text.find(text) != std::string::npos) ++n;
        return n;
    }

    static constexpr float kDt = 1.0f / 32.0f;
    std::unique_ptr<Engine> engine;
    ColorsManager* palette = nullptr;
};

}  // namespace rc::test
