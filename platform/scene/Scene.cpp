/*
 * Drives a tree of objects and their components through time. Attaching a component files it in
 * flat lists that the frame passes walk, while RefreshActivation turns the tree's active flags
 * into Awake, OnEnable and OnDisable calls and queues Starts. Destroy only sets flags;
 * RemoveDestroyed runs the closing hooks and frees memory at the end of Frame, so pointers held by
 * the passes stay valid until then. Instantiate builds a whole template with activation held back
 * and activates it once its fields are set.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

// One counter serves the whole process. Relaxed order is enough, as callers need distinct numbers
// and no ordering of other memory.
int detail::NextSystemSlot() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// All scenes draw from this one counter, so two scenes never carry the same stamp, and 0 is not
// handed out at the start.
uint64_t NextStructureStamp() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void Scene::MarkStructureChanged() {
    structureStamp_ = NextStructureStamp();
}

// Without a log from the caller the scene makes its own. log_ reads ownLog_, so ownLog_ must be
// declared before it in the class.
Scene::Scene(Log* log)
    : ownLog_(log ? nullptr : std::make_unique<Log>()),
      log_(log ? log : ownLog_.get()),
      routines_(handles_),
      structureStamp_(NextStructureStamp()) {}

Scene::~Scene() {
    // Tear down roots last-first; hooks are not run during scene teardown.
    while (!roots_.empty()) {
        SceneObject* r = roots_.back();
        // Takes the root out of roots_ through DetachRoot, which is what lets this loop end.
        DestroySubtreeNow(r);
    }
    objects_.clear();
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = obj.get();
    objects_.push_back(std::move(obj));
    MarkStructureChanged();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(raw);
    else
        roots_.push_back(raw);
    // Destroy has already walked the parent's children, so a child added afterwards must take over
    // the flag here.
    if (parent && parent->destroyed_) raw->destroyed_ = true;
    return raw;
}

void Scene::AdoptRoot(SceneObject* object) {
    MarkStructureChanged();
    roots_.push_back(object);
}

void Scene::DetachRoot(SceneObject* object) {
    MarkStructureChanged();
    roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
}

void Scene::OnComponentAttached(Component* c) {
    MarkStructureChanged();
    components_.push_back(c);
    // A class derived from a registered one without registering itself may have any hook.
    const ComponentType& type = c->Type();
    // Type() describes the nearest registered class and typeid the real one. When they differ, the
    // has... flags say nothing about the derived class, so the component joins all three lists.
    const bool exact = type.cppType == std::type_index(typeid(*c));
    if (!exact || type.hasUpdate) updaters_.push_back(c);
    if (!exact || type.hasFixedUpdate) fixedUpdaters_.push_back(c);
    if (!exact || type.hasLateUpdate) lateUpdaters_.push_back(c);
    if (c->owner_->destroyed_) c->destroyed_ = true;
    // During a build this is left to Instantiate, which refreshes the whole tree at the end.
    if (building_ == 0) RefreshActivation(c->owner_);
}

// Compares the wanted state of each component with the hooks already called and runs only the
// missing ones, so a repeated call with nothing changed runs none. Each component gets its Awake
// and OnEnable before the next one is looked at, and children follow their parent.
void Scene::RefreshActivation(SceneObject* object) {
    if (building_ > 0) return;
    const bool active = object->ActiveInHierarchy() && !object->destroyed_;
    // Components by index: hooks may add components or objects.
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyed_) continue;
        if (active && !c->awoken_) {
            // Set before the hook runs, as are the flags below, so that a refresh started from
            // inside the hook does not call it again.
            c->awoken_ = true;
            c->Awake();
            if (c->destroyed_ || object->destroyed_) continue;
        }
        // The hierarchy is asked again because Awake may have switched the object off.
        const bool want = active && c->enabled_ && object->ActiveInHierarchy();
        if (want && !c->enableCalled_) {
            c->enableCalled_ = true;
            // Keeps a single queue entry for a component that is switched off and on before its
            // Start.
            if (!c->started_ && !c->startQueued_) {
                c->startQueued_ = true;
                pendingStarts_.push_back(Ref<Component>(c));
            }
            c->OnEnable();
        } else if (!want && c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    // The children as they are now (hooks may reparent some), on one stack shared by the whole walk.
    const size_t base = activationStack_.size();
    activationStack_.insert(activationStack_.end(), object->children_.begin(), object->children_.end());
    const size_t end = activationStack_.size();
    // By index, since nested calls can reallocate the stack. With three children at 0 to 2,
    // refreshing the first puts its own children from 3 on and trims back to 3 before the second
    // is read.
    for (size_t i = base; i < end; ++i) {
        SceneObject* child = activationStack_[i];
        if (child->parent_ != object) continue;
        RefreshActivation(child);
    }
    activationStack_.resize(base);
}

// The flags take the subtree out of the passes at once. A second call on the same object does
// nothing.
void Scene::Destroy(SceneObject* object) {
    if (!object || object->destroyed_) return;
    MarkStructureChanged();
    object->destroyed_ = true;
    anyDestroyed_ = true;
    for (auto& c : object->components_) c->destroyed_ = true;
    for (SceneObject* child : object->children_) Destroy(child);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    MarkStructureChanged();
    component->destroyed_ = true;
    anyDestroyed_ = true;
}

// Roots may share a name, so a miss below one moves on to the next. "A/B/C" looks for roots named
// "A" and passes "B/C" to FindPath.
SceneObject* Scene::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->Name() != first) continue;
        if (slash == std::string::npos) return r;
        if (SceneObject* hit = r->FindPath(path.substr(slash + 1))) return hit;
    }
    return nullptr;
}

void Scene::AddSystem(SceneSystem* system) {
    systems_.push_back(system);
}

void Scene::RemoveSystem(SceneSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void* Scene::FindSystem(std::type_index type) const {
    for (const auto& [t, system] : provided_)
        if (t == type) return system;
    return nullptr;
}

void Scene::RunPendingStarts() {
    if (pendingStarts_.empty()) return;
    // The two lists trade places and keep their storage, so an object shown later (a panel's first
    // activation) queues its Starts without growing a list.
    std::vector<Ref<Component>> due = std::move(spareStarts_);
    due.swap(pendingStarts_);
    // Starts queued by these hooks go into pendingStarts_, not the list being walked, and wait for
    // the next call.
    for (auto& ref : due) {
        Component* c = ref.Get();
        if (!c) continue;
        // Cleared before the checks, otherwise a component disabled ahead of its Start could not
        // be queued again.
        c->startQueued_ = false;
        if (c->started_ || c->IsDestroyed()) continue;
        if (!c->enableCalled_) continue;  // queued again on its next OnEnable
        c->started_ = true;
        c->Start();
    }
    due.clear();
    spareStarts_ = std::move(due);
}

template <class Fn>
void Scene::ForEachReady(const std::vector<Component*>& list, Fn&& fn) {
    // Components added during the pass wait for their Start, so the count is fixed up front.
    const size_t n = list.size();
    // By index, because a hook may attach components and reallocate the list. The flags are read
    // just before each call, so a component disabled or destroyed earlier in the pass is skipped.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->destroyed_ || !c->enableCalled_ || !c->started_ || c->owner_->destroyed_) continue;
        fn(c);
    }
}

void Scene::PhysicsStep() {
    RunPendingStarts();
    time_.inFixedStep = true;
    const float frameDelta = time_.deltaTime;
    // Hooks and systems that read deltaTime during the step see the fixed length; the frame's
    // value is put back before the routines resume.
    time_.deltaTime = time_.fixedDeltaTime;
    ForEachReady(fixedUpdaters_, [](Component* c) { c->FixedUpdate(); });
    for (SceneSystem* s : systems_) s->PhysicsStep(*this, time_.fixedDeltaTime);
    ++time_.physicsStepCount;
    time_.fixedTime += time_.fixedDeltaTime;
    for (SceneSystem* s : systems_) s->DeliverEvents(*this);
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
    // The step count has moved on since Frame set the clocks, so they are renewed before routines
    // resume.
    routines_.SetClock(time_.time, time_.frameCount, time_.physicsStepCount);
    routines_.RunPhysicsStep(time_.physicsStepCount);
}

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The incoming delta is clamped to 0..maximumDeltaTime, which limits how much time physics has to
// catch up after a stall. Unscaled clocks advance by the clamped value, game time by that value
// times timeScale.
void Scene::Frame(float unscaledDeltaTime) {
    const double t0 = Now();
    // 2. Time.
    float unscaled = std::clamp(unscaledDeltaTime, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.unscaledTime += unscaled;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
    routines_.SetClock(time_.time, time_.frameCount, time_.physicsStepCount);

    // 3. Physics steps while the accumulator holds a fixed step.
    accumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    // The 1e-7 lets a step run when rounding leaves the accumulator a hair short. From an empty
    // accumulator, a 0.05 s frame with a 0.02 s step runs two steps and carries 0.01 over. The
    // loop needs a fixedDeltaTime above zero to end.
    while (accumulator_ + 1e-7 >= step) {
        accumulator_ -= step;
        PhysicsStep();
    }

    const double t1 = Now();
    // 4. Starts, Update, routines, LateUpdate, tweens and other late systems.
    RunPendingStarts();
    ForEachReady(updaters_, [](Component* c) { c->Update(); });
    routines_.RunTimeAndFrame(time_.time, time_.frameCount);
    ForEachReady(lateUpdaters_, [](Component* c) { c->LateUpdate(); });
    for (SceneSystem* s : systems_) s->LateFrame(*this, time_.deltaTime);

    const double t2 = Now();
    // 5. Render.
    for (SceneSystem* s : systems_) s->Render(*this);
    const double t3 = Now();

    // 6. End of frame.
    routines_.RunEndOfFrame();
    for (SceneSystem* s : systems_) s->EndFrame(*this);
    RemoveDestroyed();
    // In seconds: clocks and physics, updates, rendering, and the whole frame. The last also
    // covers the end-of-frame work, so it exceeds the sum of the others.
    timings_ = {t1 - t0, t2 - t1, t3 - t2, Now() - t0};
}

// Frees memory at once and runs no hooks; RemoveDestroyed calls them beforehand.
void Scene::DestroySubtreeNow(SceneObject* object) {
    MarkStructureChanged();
    // Children first, last child first, so that parents outlive their children.
    while (!object->children_.empty()) DestroySubtreeNow(object->children_.back());
    if (object->parent_) {
        auto& sib = object->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), object), sib.end());
    } else {
        DetachRoot(object);
    }
    object->parent_ = nullptr;
    for (auto& c : object->components_) ForgetComponent(c.get());
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == object; });
    if (it != objects_.end()) {
        // Filling the gap with the last entry avoids shifting the list, at the cost of its order.
        // The object is moved out first, so its destructor runs when objects_ is consistent again.
        std::unique_ptr<SceneObject> owned = std::move(*it);
        *it = std::move(objects_.back());
        objects_.pop_back();
        owned.reset();
    }
}

void Scene::ForgetComponent(Component* c) {
    for (std::vector<Component*>* list : {&components_, &updaters_, &fixedUpdaters_, &lateUpdaters_})
        list->erase(std::remove(list->begin(), list->end(), c), list->end());
}

void Scene::RemoveDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    MarkStructureChanged();
    // Hooks first (OnDisable, OnDestroy) for every dying component, then free memory.
    std::vector<Component*> dying;
    // Gathered into a separate list because the hooks below may attach components and so change
    // components_.
    for (Component* c : components_)
        if (c->destroyed_ || c->owner_->destroyed_) dying.push_back(c);
    for (Component* c : dying) {
        // Only components that were enabled get OnDisable, and only awoken ones get OnDestroy.
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
    }
    // Components destroyed on their own (object still alive).
    for (Component* c : dying) {
        if (c->owner_->destroyed_) continue;
        auto& list = c->owner_->components_;
        ForgetComponent(c);
        // This frees the component, so the scene's lists must have dropped it already.
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                   list.end());
    }
    // Whole objects: the topmost destroyed ones take their subtrees with them.
    std::vector<SceneObject*> tops;
    // If a parent and its child are both destroyed, only the parent is listed, as freeing it takes
    // the child along. They are collected first because DestroySubtreeNow reorders objects_.
    for (auto& o : objects_)
        if (o->destroyed_ && (!o->parent_ || !o->parent_->destroyed_)) tops.push_back(o.get());
    for (SceneObject* t : tops) DestroySubtreeNow(t);
}

}  // namespace rc

#include "platform/scene/ParseContext.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

SceneObject* Scene::Instantiate(const Template& tmpl, SceneObject* parent) {
    if (tmpl.nodes.empty()) return nullptr;
    BeginBuild();
    InstantiateContext ic;
    ic.objects.reserve(tmpl.nodes.size());
    for (const TemplateNode& n : tmpl.nodes) {
        // Parents must come before their children in the template, since the index looks up an
        // object already created. A negative parent hangs the node under the caller's parent.
        SceneObject* p = n.parent < 0 ? parent : ic.objects[static_cast<size_t>(n.parent)];
        SceneObject* o = CreateObject(n.name, p);
        o->activeSelf_ = n.active;
        MarkStructureChanged();  // the node's own flag, set after its creation
        o->transform_.SetLocal(n.position, n.rotation, n.scale);
        ic.objects.push_back(o);
        for (const ComponentSpec& spec : n.components) {
            Component* c = o->Attach(spec.type->create());
            c->enabled_ = spec.enabled;
        }
    }
    // Fields after every object exists, so that references can be remapped.
    for (size_t i = 0; i < tmpl.nodes.size(); ++i) {
        const TemplateNode& n = tmpl.nodes[i];
        SceneObject* o = ic.objects[i];
        for (size_t k = 0; k < n.components.size(); ++k) {
            const ComponentSpec& spec = n.components[k];
            // References count from the first node of the component's own template: with nodeBase
            // 5, node 2 means objects[7].
            ic.nodeBase = spec.nodeBase;
            // Relies on the first pass having attached one component per spec, in the same order,
            // to a new object.
            Component* c = o->components_[k].get();
            for (const auto& [field, value] : spec.values) field->apply(*c, value, ic);
        }
    }
    EndBuild();
    SceneObject* root = ic.objects.front();
    // Must follow EndBuild, as RefreshActivation returns at once during a build. The first Awake
    // therefore finds every object made and all template fields applied.
    RefreshActivation(root);
    return root;
}

}  // namespace rc
