#pragma once
// A headless engine with the UI system, a screen-space canvas built in code and a hand-fed pointer.
#include <deque>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/app/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"

namespace rc::test {

/// Pointer changes fed one per frame, with the same held/up bookkeeping as the device backends
/// (a release only counts when the button was held).
class ManualInput : public InputBackend {
public:
    struct Change {
        int button;
        bool down;
        glm::vec2 position;
    };
    std::deque<Change> queue;

    void Poll(InputFrame& f, const InputFrame&, double) override {
        if (queue.empty()) return;
        const Change c = queue.front();
        queue.pop_front();
        f.mousePosition = c.position;
        if (c.down) {
            f.mouseDown[c.button] = true;
            f.mouseHeld[c.button] = true;
        } else {
            if (f.mouseHeld[c.button]) f.mouseUp[c.button] = true;
            f.mouseHeld[c.button] = false;
        }
    }
};

/// Counts what gameplay would see of the pointer (register it in the test file that uses it).
class PointerProbe : public Component {
    RC_COMPONENT(PointerProbe)
public:
    int downs = 0, helds = 0, ups = 0;
    void Update() override {
        const Input& in = Require<Input>();
        downs += in.GetMouseButtonDown(0);
        helds += in.GetMouseButton(0);
        ups += in.GetMouseButtonUp(0);
    }
};

struct UiTestKit {
    std::unique_ptr<Engine> engine;
    ManualInput* input = nullptr;
    UiSystem* ui = nullptr;
    SceneObject* canvas = nullptr;

    explicit UiTestKit(glm::vec2 screen = {540.0f, 960.0f}) {
        EngineOptions o;
        o.screenSize = screen;
        engine = std::make_unique<Engine>(o);
        auto in = std::make_unique<ManualInput>();
        input = in.get();
        engine->GetInput().SetBackend(std::move(in));
        ui = &engine->Ui();
        canvas = Scene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    rc::Scene& Scene() { return engine->GetScene(); }

    /// A UI element centred at a point of its parent (from the parent's lower-left corner) with a
    /// size, in canvas units (1080 x 1920 reference), with an image unless told otherwise.
    SceneObject* Element(const std::string& name, glm::vec2 center, glm::vec2 size,
                         SceneObject* parent = nullptr, bool image = true) {
        SceneObject* o = Scene().CreateObject(name, parent ? parent : canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->AnchorMin = rt->AnchorMax = glm::vec2(0.0f);
        rt->SizeDelta = size;
        rt->AnchoredPosition = center;
        if (image) o->AddComponent<UiImage>();
        return o;
    }

    /// Screen pixels of a canvas point (the canvas scale at the engine's screen).
    glm::vec2 Screen(glm::vec2 canvasPoint) const {
        return canvasPoint * canvas->GetComponent<Canvas>()->ComputeScale(engine->ScreenSize());
    }

    void Frame(float dt = 1.0f / 60.0f) { engine->Frame(dt); }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Press(glm::vec2 screen, int button = 0) { input->queue.push_back({button, true, screen}); }
    void Release(glm::vec2 screen, int button = 0) { input->queue.push_back({button, false, screen}); }
    /// A press and a release on the next two frames.
    void Click(glm::vec2 screen, int button = 0) {
        Press(screen, button);
        Release(screen, button);
        Frames(2);
    }
};

}  // namespace rc::test
