#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Scene.h"

namespace rc {

/// The components of type T on an object and its descendants, exactly as
/// GetComponentsInChildren<T>() lists them, for code that asks every frame: the list is walked
/// again only when the object, the inactive flag or the scene's structure stamp differs from the
/// last call. The pointers stay valid until the hierarchy changes (removal of a component
/// changes the stamp first), so use the list at once rather than across frames.
template <class T>
class CachedSearch {
public:
    const std::vector<T*>& Get(const SceneObject& root, bool includeInactive = false) {
        const uint64_t stamp = root.GetScene().StructureStamp();
        if (&root != root_ || includeInactive != includeInactive_ || stamp != stamp_) {
            root_ = &root;
            includeInactive_ = includeInactive;
            stamp_ = stamp;
            items_.clear();
            root.AppendComponentsInChildren(items_, includeInactive);
        }
        return items_;
    }
    /// Forget the last list (the next Get walks).
    void Clear() {
        root_ = nullptr;
        items_.clear();
    }

private:
    const SceneObject* root_ = nullptr;
    bool includeInactive_ = false;
    uint64_t stamp_ = 0;
    std::vector<T*> items_;
};

}  // namespace rc
