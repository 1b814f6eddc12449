#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/ComponentLists.h"
#include "platform/scene/Ref.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneSystem.h"

namespace rc {

class Component;
class Template;

namespace detail {
/// The next free slot number for a type reachable as Scene::System<T>().
int NextSystemSlot();
}  // namespace detail

/// A dense number per type asked for as a system, handed out on first use, so that a scene finds
/// its systems by index instead of comparing type names.
template <class T>
int SystemSlot() {
    if constexpr (!std::is_same_v<T, std::remove_cv_t<T>>) {
        return SystemSlot<std::remove_cv_t<T>>();  // one slot per type, as typeid counts them
    } else {
        static const int slot = detail::NextSystemSlot();
        return slot;
    }
}

/// Where the last frame's time went, in seconds of wall clock.
struct FrameTimings {
    double physics = 0.0;  ///< FixedUpdate hooks and the systems' physics steps and events
    double logic = 0.0;    ///< Starts, Update, routines, LateUpdate, late systems
    double render = 0.0;   ///< the systems' Render
    double total = 0.0;    ///< the whole frame
};

/// The scene: owns every object, runs the frame loop and the component hooks in a fixed order.
///
/// Frame order: time; physics steps (pending Starts, FixedUpdate, systems' PhysicsStep, events,
/// physics-step routines) while the accumulator holds a fixed step; pending Starts, Update,
/// time and next-frame routines, LateUpdate, systems' LateFrame; Render; end-of-frame routines,
/// then removal of destroyed objects.
class Scene {
public:
    /// A scene logs to `log` (not owned); without one it keeps a log of its own.
    explicit Scene(Log* log = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The log components of this scene write to.
    Log& GetLog() const { return *log_; }
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    RoutineScheduler& Routines() { return routines_; }
    /// The slots behind the handles of this scene's objects and components.
    HandleTable& Handles() { return handles_; }
    const HandleTable& Handles() const { return handles_; }
    /// What the hierarchy's component lookups learnt of the component classes.
    CastCache& Casts() { return casts_; }
    /// Time spent in the phases of the last frame.
    const FrameTimings& Timings() const { return timings_; }

    /// Create an empty active object under a parent (nullptr: at the root), at local identity.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    /// Instantiate a template under a parent (nullptr: at the root); the root keeps the
    /// template's local placement. Awake/OnEnable run for the active part before this returns.
    SceneObject* Instantiate(const Template& tmpl, SceneObject* parent = nullptr);
    /// Mark an object and its subtree for removal at the end of the frame.
    void Destroy(SceneObject* object);
    /// Mark one component for removal at the end of the frame.
    void Destroy(Component* component);

    const std::vector<SceneObject*>& Roots() const { return roots_; }
    /// Object by '/'-separated path of names from a root, or nullptr.
    SceneObject* Find(const std::string& path) const;
    /// First component of type T on an active object, roots in order, depth-first.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    /// All components of type T, roots in order, depth-first.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    /// Objects are written into data as paths relative to this object while a tool dumps fields
    /// (nullptr: as full hierarchy paths).
    const SceneObject* DataPathRoot() const { return dataPathRoot_; }
    void SetDataPathRoot(const SceneObject* root) { dataPathRoot_ = root; }
    /// The enabled components of the types that keep themselves listed (see ComponentLists).
    ComponentLists& Lists() { return lists_; }
    const ComponentLists& Lists() const { return lists_; }
    /// A stamp that changes whenever what a search of the hierarchy finds could change: objects
    /// created, reparented, reordered, (de)activated or destroyed, components added or destroyed.
    /// Stamps are unique across scenes, so a search remembered with one is never taken for
    /// another scene's. Enabling or disabling a component does not change it (searches find
    /// disabled components too).
    const uint64_t& StructureStamp() const { return structureStamp_; }
    /// Note a change of the hierarchy (see StructureStamp).
    void MarkStructureChanged();
    /// Number of objects alive (marked ones included until removal).
    size_t ObjectCount() const { return objects_.size(); }

    /// Register a system (not owned); systems are called in registration order.
    void AddSystem(SceneSystem* system);
    void RemoveSystem(SceneSystem* system);

    /// The system or service of type T that the owner made reachable from this scene, or nullptr.
    template <class T>
    T* System() const;
    /// Make a system or service (not owned) reachable as System<T>(); nullptr withdraws it.
    template <class T>
    void Provide(T* system);
    /// The provided system of a type, or nullptr (System<T>() without the type).
    void* FindSystem(std::type_index type) const;

    /// Run one whole frame with this unscaled delta (seconds).
    void Frame(float unscaledDeltaTime);
    /// Run the Start hooks that are due (normally called by Frame).
    void RunPendingStarts();

    // Used by SceneObject and the template instantiator.
    void OnComponentAttached(Component* c);
    void RefreshActivation(SceneObject* object);
    void AdoptRoot(SceneObject* object);
    void DetachRoot(SceneObject* object);
    /// Suspend activation callbacks while a tree is being built.
    void BeginBuild() { ++building_; }
    void EndBuild() { --building_; }

private:
    void RemoveDestroyed();
    void DestroySubtreeNow(SceneObject* object);
    void PhysicsStep();
    template <class Fn>
    void ForEachReady(const std::vector<Component*>& list, Fn&& fn);
    void ForgetComponent(Component* c);

    HandleTable handles_;  // first: it outlives every object of the scene
    CastCache casts_;
    std::unique_ptr<Log> ownLog_;
    Log* log_;
    Time time_;
    FrameTimings timings_;
    double accumulator_ = 0.0;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Component*> components_;  // creation order; compacted at frame end
    // The components whose class has its own Update, FixedUpdate, LateUpdate: components_ without
    // the ones whose hook is the empty one, in the same order.
    std::vector<Component*> updaters_;
    std::vector<Component*> fixedUpdaters_;
    std::vector<Component*> lateUpdaters_;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Component>> spareStarts_;  // the last Starts' list, emptied, for reuse
    std::vector<SceneSystem*> systems_;
    ComponentLists lists_;
    std::vector<SceneObject*> activationStack_;  // children still to visit in RefreshActivation
    std::vector<std::pair<std::type_index, void*>> provided_;
    std::vector<void*> systemSlots_;  // the provided systems again, by SystemSlot<T>()
    const SceneObject* dataPathRoot_ = nullptr;
    uint64_t structureStamp_;
    bool anyDestroyed_ = false;
    int building_ = 0;
};

template <class T>
T* Scene::System() const {
    const auto slot = static_cast<size_t>(SystemSlot<T>());
    return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
}

template <class T>
void Scene::Provide(T* system) {
    const auto slot = static_cast<size_t>(SystemSlot<T>());
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
    systemSlots_[slot] = system;
    const std::type_index type(typeid(T));
    for (size_t i = 0; i < provided_.size(); ++i) {
        if (provided_[i].first != type) continue;
        if (system)
            provided_[i].second = system;
        else
            provided_.erase(provided_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    if (system) provided_.emplace_back(type, system);
}

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (SceneObject* r : roots_)
        if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (SceneObject* r : roots_) {
        auto part = r->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace rc
