#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/scene/Component.h"

namespace rc {

/// Lists of the enabled components of chosen types, so that systems find them without a walk of
/// the tree each frame. A type that wants this joins its list in OnEnable and leaves it in
/// OnDisable (which also runs before a component is destroyed); a component destroyed this frame
/// stays listed until the frame ends, so users skip IsDestroyed() ones.
class ComponentLists {
public:
    template <class T>
    void Join(T& component) {
        auto& items = Items<T>();
        if (std::find(items.begin(), items.end(), &component) == items.end()) items.push_back(&component);
    }
    template <class T>
    void Leave(T& component) {
        auto& items = Items<T>();
        items.erase(std::remove(items.begin(), items.end(), &component), items.end());
    }
    /// The listed components of a type, in the order they joined.
    template <class T>
    const std::vector<T*>& Of() const {
        return const_cast<ComponentLists*>(this)->Items<T>();
    }

    /// Put components in the order a walk of the tree finds them: roots in order, depth-first,
    /// components in their object's order.
    template <class T>
    static void SortByHierarchy(std::vector<T*>& items) {
        if (items.size() < 2) return;
        std::vector<std::pair<std::vector<int>, T*>> keyed;
        keyed.reserve(items.size());
        for (T* c : items) keyed.emplace_back(HierarchyKey(*c), c);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
    }

private:
    struct ListBase {
        virtual ~ListBase() = default;
        const void* key = nullptr;
    };
    template <class T>
    struct List : ListBase {
        std::vector<T*> items;
    };
    // One address per listed type.
    template <class T>
    static const void* Key() {
        static const char key = 0;
        return &key;
    }
    template <class T>
    std::vector<T*>& Items() {
        const void* key = Key<T>();
        for (const auto& l : lists_)
            if (l->key == key) return static_cast<List<T>*>(l.get())->items;
        auto list = std::make_unique<List<T>>();
        list->key = key;
        std::vector<T*>& items = list->items;
        lists_.push_back(std::move(list));
        return items;
    }
    // Sibling indices from the root down to the component's object, then the component's index.
    static std::vector<int> HierarchyKey(const Component& c);

    std::vector<std::unique_ptr<ListBase>> lists_;
};

}  // namespace rc
