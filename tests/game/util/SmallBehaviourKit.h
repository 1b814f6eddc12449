#pragma once
// A headless engine with a camera looking along +z from z = -10, for the small scene behaviours.
#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace rc::test {

struct SmallBehaviourKit {
    Engine engine{EngineOptions{}};
    Scene& scene = engine.GetScene();
    Camera* camera = nullptr;

    SmallBehaviourKit() {
        SceneObject* cam = scene.CreateObject("Main Camera");
        cam->GetTransform().SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
    }
    SceneObject* Object(const char* name, glm::vec3 at, SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(at);
        return o;
    }
    MeshRenderer* Mesh(SceneObject* o, const char* mesh = "box") {
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->Mesh = mesh;
        return mr;
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    /// Run frames of dt until this much game time has passed.
    void RunGameTime(double seconds, float dt) {
        const double end = scene.GetTime().time + seconds - 1e-9;
        while (scene.GetTime().time < end) engine.Frame(dt);
    }
};

}  // namespace rc::test
