/*
 * Keeps raw, non-owning pointers in insertion order without duplicates; a collider must be removed
 * before it is destroyed.
 */
#include "platform/rope/RopeColliderSet.h"

#include <algorithm>

namespace rc {

void RopeColliderSet::Add(RopeCollider& collider) {
    if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end())
        colliders_.push_back(&collider);
}

void RopeColliderSet::Remove(RopeCollider& collider) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider), colliders_.end());
}

}  // namespace rc
