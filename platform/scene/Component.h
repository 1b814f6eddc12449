#pragma once
#include <string>
#include <typeinfo>

#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace rc {

class SceneObject;
class Scene;
class Transform;
class Collider;
struct Collision;
class ComponentType;
class Log;

/// A behaviour on a scene object. The scene calls its hooks at fixed points of each frame and
/// physics step; a disabled component, or one on an inactive object, gets no frame hooks.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    /// The registered type of this component (name, fields, operations).
    virtual const ComponentType& Type() const = 0;

    SceneObject& GameObject() const { return *owner_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    /// The log of this component's scene.
    Log& GetLog() const;
    /// The scene's system or service of type T (input, prefs, pool, random numbers...); aborts
    /// when the scene has none, which only a bare scene without an engine can lack.
    template <class T, class S = Scene>
    T& Require() const;

    bool Enabled() const { return enabled_; }
    /// Enable or disable; fires OnEnable/OnDisable when the effective state changes.
    void SetEnabled(bool enabled);
    /// Enabled and its object active in hierarchy.
    bool IsActiveAndEnabled() const;
    /// True once Destroy was called on this component or its object.
    bool IsDestroyed() const;

    /// Start a timed routine owned by this component; its first step runs inside this call.
    void StartRoutine(Routine routine);
    /// End every routine this component owns.
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Engine hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnValidate() {}
    virtual void OnDestroy() {}

private:
    [[noreturn]] static void MissingSystem(const std::type_info& type);
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool destroyed_ = false;
};

}  // namespace rc

#include "platform/scene/SceneObject.h"

#include "platform/scene/Scene.h"

namespace rc {
// Inline: searches and hook passes ask these of every component they meet.
inline Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}
inline Scene& Component::GetScene() const {
    return owner_->GetScene();
}
inline bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_->ActiveInHierarchy();
}
inline bool Component::IsDestroyed() const {
    return destroyed_ || owner_->IsDestroyed();
}
// The scene's type is a parameter so that this compiles where Scene.h is still being read.
template <class T, class S>
T& Component::Require() const {
    S& scene = owner_->GetScene();
    T* system = scene.template System<T>();
    if (!system) MissingSystem(typeid(T));
    return *system;
}
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}
}  // namespace rc
