/*
 * Implements the tree edits, lookups and component attachment of a scene node. An edit changes the
 * links or flags here, renews the scene's structure stamp and, where activity may change, ends by
 * having the scene refresh activation. The cached active flag is tied to that stamp, so the stamp
 * must be renewed before the flag is asked for again.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/scene/Scene.h"

namespace rc {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene),
      casts_(&scene.Casts()),
      structureStamp_(&scene.StructureStamp()),
      name_(std::move(name)),
      transform_(*this) {
    scene.Handles().Add(*this);
}

SceneObject::~SceneObject() {
    // Components go before the object's slot is released, last added first.
    while (!components_.empty()) components_.pop_back();
}

// A miss climbs only to the first ancestor with a current stamp or a cleared flag of its own, and
// the objects passed on the way are cached too.
bool SceneObject::RecomputeActiveInHierarchy() const {
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->ActiveInHierarchy());
    activeStamp_ = *structureStamp_;
    return activeInHierarchy_;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    scene_->MarkStructureChanged();
    scene_->RefreshActivation(this);
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // refusing to make an object its own ancestor
    // The world pose has to be read while the old parent is still linked; afterwards these getters
    // would answer for the new one.
    glm::vec3 wp{};
    glm::quat wr{};
    glm::vec3 ws{};
    if (worldPositionStays) {
        wp = transform_.Position();
        wr = transform_.Rotation();
        ws = transform_.LossyScale();
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else {
        scene_->DetachRoot(this);
    }
    parent_ = parent;
    scene_->MarkStructureChanged();
    if (parent_)
        parent_->children_.push_back(this);
    else
        scene_->AdoptRoot(this);
    if (worldPositionStays) {
        glm::vec3 ps(1.0f);
        glm::quat pr(1.0f, 0.0f, 0.0f, 0.0f);
        glm::mat4 inv(1.0f);
        if (parent_) {
            ps = parent_->transform_.LossyScale();
            pr = parent_->transform_.Rotation();
            inv = glm::inverse(parent_->transform_.LocalToWorld());
        }
        // World scale 6 under a parent scale of 2 gives local 3, under -2 gives -3; the floor
        // avoids dividing by zero.
        glm::vec3 ls = ws / glm::max(glm::abs(ps), glm::vec3(1e-12f)) * glm::sign(ps);
        transform_.SetLocal(glm::vec3(inv * glm::vec4(wp, 1.0f)), glm::inverse(pr) * wr, ls);
    } else {
        transform_.MarkDirty();
    }
    if (destroyed_ == false && parent_ && parent_->destroyed_) {
        // Reparenting under a dying object dies with it.
        scene_->Destroy(this);
    }
    scene_->RefreshActivation(this);
}

SceneObject* SceneObject::FindChild(const std::string& name) const {
    for (SceneObject* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Empty parts and "." are skipped, so "a//b/" equals "a/b" and an empty path returns this object.
// The first child of a matching name is taken without backtracking to a later namesake.
SceneObject* SceneObject::FindPath(const std::string& path) const {
    const SceneObject* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".") cur = cur->FindChild(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return const_cast<SceneObject*>(cur);
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->Roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    scene_->MarkStructureChanged();
    // The index counts places after the removal: in A, B, C, moving A to 1 gives B, A, C.
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

std::string SceneObject::HierarchyPath() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner, handle and list entry must be in place before the scene is told, since Awake and
    // OnEnable may run from there.
    raw->owner_ = this;
    scene_->Handles().Add(*raw);
    components_.push_back(std::move(c));
    scene_->OnComponentAttached(raw);
    return raw;
}

}  // namespace rc
