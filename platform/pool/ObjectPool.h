#pragma once
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"

namespace rc {

class Scene;
class SceneObject;
class Template;

/// Reuses template instances: Spawn takes an idle instance (or makes one) and places it;
/// Despawn returns it at once or after a delay of game time. Idle instances wait inactive
/// under a hidden pool object at the scene root.
class ObjectPool : public SceneSystem {
public:
    explicit ObjectPool(Scene& scene) : scene_(scene) {}

    /// An active instance of the template at a world position and rotation, under a parent
    /// (nullptr: at the scene root).
    SceneObject* Spawn(const std::shared_ptr<const Template>& tmpl, const glm::vec3& position,
                       const glm::quat& rotation, SceneObject* parent = nullptr);
    /// Return an instance to the pool now (delay 0) or after `delay` seconds of game time.
    /// Objects that did not come from the pool are destroyed instead.
    void Despawn(SceneObject* object, float delay = 0.0f);
    /// Number of idle instances of a template.
    size_t IdleCount(const Template& tmpl) const;
    /// True when the object was spawned by this pool and is out.
    bool IsSpawned(const SceneObject* object) const;

    void LateFrame(Scene& scene, float dt) override;

private:
    SceneObject* Root();
    void ReturnNow(SceneObject* object);

    struct Delayed {
        Ref<SceneObject> object;
        double at;
    };
    Scene& scene_;
    Ref<SceneObject> root_;
    std::map<const Template*, std::vector<Ref<SceneObject>>> idle_;
    std::map<uint32_t, std::pair<const Template*, Ref<SceneObject>>> out_;  // by handle index
    std::vector<Delayed> delayed_;
    std::vector<std::shared_ptr<const Template>> keepAlive_;
};

}  // namespace rc
