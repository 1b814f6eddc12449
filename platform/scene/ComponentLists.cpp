/*
 * Builds a component's place in the tree as a list of indices for SortByHierarchy to compare.
 */
#include "platform/scene/ComponentLists.h"

#include "platform/scene/SceneObject.h"

namespace rc {

std::vector<int> ComponentLists::HierarchyKey(const Component& c) {
    std::vector<int> key;
    const auto& own = c.GameObject().Components();
    for (size_t i = 0; i < own.size(); ++i)
        if (own[i].get() == &c) key.push_back(static_cast<int>(i));
    // Gathered from the component upwards, then reversed: component 1 on child 3 of root 0 gives
    // {0, 3, 1}.
    for (const SceneObject* o = &c.GameObject(); o; o = o->Parent()) key.push_back(o->SiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

}  // namespace rc
