#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/CastCache.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace rc {

class Component;
class Scene;
class ComponentType;

/// A node of the scene hierarchy: name, active flag, transform, ordered children, components.
/// The scene owns objects; everybody else holds Ref handles.
class SceneObject final : public Object {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    /// The object's own active flag.
    bool ActiveSelf() const { return activeSelf_; }
    /// Active flag of this object and all its ancestors.
    bool ActiveInHierarchy() const {
        return activeStamp_ == *structureStamp_ ? activeInHierarchy_ : RecomputeActiveInHierarchy();
    }
    /// Activate or deactivate; runs Awake/OnEnable/OnDisable on the components whose state changes.
    void SetActive(bool active);
    /// True once Destroy was called on this object or an ancestor.
    bool IsDestroyed() const { return destroyed_; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    SceneObject* Parent() const { return parent_; }
    const std::vector<SceneObject*>& Children() const { return children_; }
    /// Reparent (nullptr: scene root). With worldPositionStays the world pose is kept.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    /// Child by name (direct children only), or nullptr.
    SceneObject* FindChild(const std::string& name) const;
    /// Descendant by a '/'-separated path of names, or nullptr.
    SceneObject* FindPath(const std::string& path) const;
    /// Position among the parent's children (or the scene's roots).
    int SiblingIndex() const;
    /// Move to a place among the parent's children, clamped to the list; a root object stays put.
    void SetSiblingIndex(int index);
    /// Names from the root down to this object, joined by '/'.
    std::string HierarchyPath() const;

    Scene& GetScene() const { return *scene_; }

    /// Add a component of a registered type; Awake/OnEnable run when the object is active.
    Component* AddComponent(const ComponentType& type);
    template <class T>
    T* AddComponent();
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// First component of type T on this object (enabled or not).
    template <class T>
    T* GetComponent() const;
    /// First T on this object or its descendants, depth-first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    /// All T on this object and its descendants, depth-first in child order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// The same list appended to out (which keeps its storage from call to call).
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    /// First T on this object or its ancestors (active objects only).
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class Scene;
    friend class Component;
    // Walk this object and its descendants depth-first (this object known to be active unless
    // includeInactive); every T found goes to out, or the walk stops at the first when out is null.
    template <class T>
    T* CollectBelow(std::vector<T*>* out, bool includeInactive) const;
    Component* Attach(std::unique_ptr<Component> c);
    bool RecomputeActiveInHierarchy() const;

    Scene* scene_;
    CastCache* casts_;                // the scene's
    const uint64_t* structureStamp_;  // the scene's, renewed by every change of an active flag or parent
    // ActiveInHierarchy() as of the stamp below: asked once per object and component in searches and
    // hook passes, so the walk to the root is kept until the hierarchy changes.
    mutable uint64_t activeStamp_ = 0;
    mutable bool activeInHierarchy_ = false;
    std::string name_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    Transform transform_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace rc

#include "platform/scene/Component.h"

namespace rc {

template <class T>
T* SceneObject::AddComponent() {
    auto c = std::make_unique<T>();
    return static_cast<T*>(Attach(std::move(c)));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = casts_->As<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* SceneObject::CollectBelow(std::vector<T*>* out, bool includeInactive) const {
    for (const auto& c : components_) {
        if (c->IsDestroyed()) continue;
        if (auto* t = casts_->As<T>(c.get())) {
            if (!out) return t;
            out->push_back(t);
        }
    }
    for (SceneObject* child : children_) {
        if (!includeInactive && !child->activeSelf_) continue;
        if (T* t = child->CollectBelow(out, includeInactive); t && !out) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    return CollectBelow<T>(nullptr, includeInactive);
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    AppendComponentsInChildren(out, includeInactive);
    return out;
}

template <class T>
void SceneObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || ActiveInHierarchy()) CollectBelow(&out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    // Objects at or below the topmost inactive one on the way up are inactive in the hierarchy;
    // the ones above it are all active.
    const SceneObject* first = this;
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) first = o->parent_;
    for (const SceneObject* o = first; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace rc
