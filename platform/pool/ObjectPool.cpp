/*
 * Recycles template instances between an idle list per template and a table of those in use. Spawn
 * moves an object from idle_ to out_, ReturnNow moves it back, and Despawn either calls ReturnNow
 * or queues the object for LateFrame. References are checked on use, since objects can be
 * destroyed elsewhere in the meantime.
 */
#include "platform/pool/ObjectPool.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"

namespace rc {

SceneObject* ObjectPool::Root() {
    if (!root_) {
        SceneObject* r = scene_.CreateObject("[ObjectPool]");
        r->SetActive(false);
        root_ = r;
    }
    return root_.Get();
}

SceneObject* ObjectPool::Spawn(const std::shared_ptr<const Template>& tmpl, const glm::vec3& position,
                               const glm::quat& rotation, SceneObject* parent) {
    if (!tmpl) return nullptr;
    // The maps key on raw Template pointers; holding the template here keeps its address from
    // being freed and reused by another one.
    if (std::find(keepAlive_.begin(), keepAlive_.end(), tmpl) == keepAlive_.end()) keepAlive_.push_back(tmpl);
    SceneObject* obj = nullptr;
    auto& idle = idle_[tmpl.get()];
    while (!idle.empty() && !obj) {
        SceneObject* cand = idle.back().Get();
        idle.pop_back();
        if (cand && !cand->IsDestroyed()) obj = cand;
    }
    if (obj) {
        obj->GetTransform().SetPositionAndRotation(position, rotation);
        obj->SetParent(parent, true);
        obj->SetActive(true);
    } else {
        // Build inactive under the pool root so placement happens before Awake/OnEnable.
        obj = scene_.Instantiate(*tmpl, Root());
        obj->GetTransform().SetPositionAndRotation(position, rotation);
        obj->SetParent(parent, true);
    }
    out_[obj->HandleIndex()] = {tmpl.get(), obj};
    return obj;
}

bool ObjectPool::IsSpawned(const SceneObject* object) const {
    auto it = out_.find(object->HandleIndex());
    // The index alone is not taken as proof; the stored reference must still resolve to this very
    // object.
    return it != out_.end() && it->second.second.Get() == object;
}

void ObjectPool::ReturnNow(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    auto it = out_.find(object->HandleIndex());
    if (it == out_.end() || it->second.second.Get() != object) {
        scene_.Destroy(object);
        return;
    }
    const Template* t = it->second.first;
    out_.erase(it);
    object->SetActive(false);
    object->SetParent(Root(), false);
    idle_[t].push_back(object);
}

void ObjectPool::Despawn(SceneObject* object, float delay) {
    if (!object) return;
    if (delay <= 0.0f) {
        ReturnNow(object);
        return;
    }
    delayed_.push_back({object, scene_.GetTime().time + delay});
}

size_t ObjectPool::IdleCount(const Template& tmpl) const {
    auto it = idle_.find(&tmpl);
    if (it == idle_.end()) return 0;
    size_t n = 0;
    for (const auto& r : it->second)
        if (r) ++n;
    return n;
}

void ObjectPool::LateFrame(Scene& scene, float) {
    if (delayed_.empty()) return;
    const double now = scene.GetTime().time;
    std::vector<Delayed> due;
    for (size_t i = 0; i < delayed_.size();) {
        // The 1e-9 lets an entry pass that rounding puts just after now. The last entry fills the
        // gap, so i stays put to examine it next.
        if (delayed_[i].at <= now + 1e-9) {
            due.push_back(delayed_[i]);
            delayed_[i] = delayed_.back();
            delayed_.pop_back();
        } else {
            ++i;
        }
    }
    // Run after the scan, so a Despawn triggered by returning an object cannot alter delayed_
    // while it is being walked.
    for (auto& d : due) ReturnNow(d.object.Get());
}

}  // namespace rc
