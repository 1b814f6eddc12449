#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/RodInfo.h"
#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeSettings.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/feedback/RecordingHapticsBackend.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Template.h"

namespace rc::test {

/// Pointer and keys for the next frame, set by the test between frames.
class TestPointer : public InputBackend {
public:
    bool down = false, held = false, up = false, space = false;
    glm::vec2 position{0.0f};

    void Poll(InputFrame& f, const InputFrame&, double) override {
        f.mouseDown[0] = down;
        f.mouseHeld[0] = held;
        f.mouseUp[0] = up;
        f.mousePosition = position;
        f.keyDown[static_cast<int>(Key::Space)] = space;
        down = up = space = false;  // edges last one frame
    }
};

/// A headless engine (with its physics), the main camera at (0, 0, -10), a hub whose round controller
/// sits in the drawing state, and one drawing handler instantiated from the game's template.
/// Every frame lasts one physics step of game time (until the drop doubles the speed).
class DrawingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions o;
        o.dataDir = ROLLCUP_TEST_ASSET_DIR;
        o.logEchoLevel = Log::kEchoNothing;
        engine = std::make_unique<Engine>(o);
        physics = &engine->Physics();
        auto backend = std::make_unique<TestPointer>();
        pointer = backend.get();
        engine->GetInput().SetBackend(std::move(backend));
        haptics = std::make_shared<RecordingHapticsBackend>();
        engine->GetHaptics().SetBackend(haptics);

        Scene& s = Sc();
        SceneObject* camObj = s.CreateObject("Main Camera");
        camObj->GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
        camera = camObj->AddComponent<Camera>();
        hub = s.CreateObject("Managers")->AddComponent<RefGOManager>();
        SceneObject* panel = s.CreateObject("DrawingPanel");
        round = s.CreateObject("InGame")->AddComponent<InGameManager>();
        round->RGOM = hub;
        round->InGameDrawingPanelUI = panel;
        round->SetInGameState(InGameState::InGameDrawing);
        hub->InGameMgr = round;
        MakeHandler();
    }

    /// A fresh drawing handler from the template, initialised with the hub.
    void MakeHandler() {
        handler = Sc().Instantiate(*engine->Assets().GetTemplate("templates/DrawHandler"));
        rod = handler->GetComponent<DrawRod>();
        brain = handler->GetComponent<RopeBrain>();
        rs = handler->GetComponent<RopeSettings>();
        dp = handler->GetComponent<DrawPoints>();
        rod->Init(hub);
    }

    Scene& Sc() { return engine->GetScene(); }
    uint64_t Steps() const { return engine->GetScene().GetTime().physicsStepCount; }
    void Frame() { engine->Frame(Sc().GetTime().fixedDeltaTime); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    glm::vec2 Screen(glm::vec2 world) const {
        return glm::vec2(camera->WorldToScreenPoint(glm::vec3(world, 0.0f)));
    }

    void Press(glm::vec2 world) {
        pointer->down = pointer->held = true;
        pointer->position = Screen(world);
        Frame();
    }
    void MoveTo(glm::vec2 world) {
        pointer->held = true;
        pointer->position = Screen(world);
        Frame();
    }
    void Release() {
        pointer->held = false;
        pointer->up = true;
        Frame();
    }
    /// Press on the first point, move through the others one per frame; the release is left to
    /// the test.
    void DrawWithoutRelease(const std::vector<glm::vec2>& points) {
        Press(points.front());
        for (size_t i = 1; i < points.size(); ++i) MoveTo(points[i]);
    }
    /// Physics steps from the release frame until the round controller enters the drop (-1 when
    /// it does not within ten frames).
    int StepsUntilDrop() {
        const uint64_t released = Steps();
        for (int i = 0; i < 10 && round->GetInGameState() != InGameState::InGameDropping; ++i) Frame();
        if (round->GetInGameState() != InGameState::InGameDropping) return -1;
        return static_cast<int>(Steps() - released);
    }
    /// Points every `step` along a straight line from a to b (both included).
    static std::vector<glm::vec2> Line(glm::vec2 a, glm::vec2 b, float step) {
        std::vector<glm::vec2> out;
        const float len = glm::distance(a, b);
        const int n = static_cast<int>(len / step);
        for (int i = 0; i <= n; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) * step / len));
        if (glm::distance(out.back(), b) > 1e-4f) out.push_back(b);
        return out;
    }

    /// A static attachable: a sphere collider with a RopeAttachable as its main collider.
    RopeAttachable* MakeAttachable(glm::vec2 at, float radius = 0.2f,
                                   const std::string& name = "Attachable") {
        SceneObject* o = Sc().CreateObject(name);
        o->GetTransform().SetPosition(glm::vec3(at, 0.0f));
        auto* col = o->AddComponent<SphereCollider>();
        col->Radius = radius;
        col->Refresh();
        auto* a = o->AddComponent<RopeAttachable>();
        a->MainCollider = col;
        return a;
    }

    std::unique_ptr<Engine> engine;
    PhysicsSystem* physics = nullptr;
    TestPointer* pointer = nullptr;
    std::shared_ptr<RecordingHapticsBackend> haptics;
    Camera* camera = nullptr;
    RefGOManager* hub = nullptr;
    InGameManager* round = nullptr;
    SceneObject* handler = nullptr;
    DrawRod* rod = nullptr;
    RopeBrain* brain = nullptr;
    RopeSettings* rs = nullptr;
    DrawPoints* dp = nullptr;
};

}  // namespace rc::test
