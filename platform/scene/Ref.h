#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/scene/HandleTable.h"
#include "platform/scene/Object.h"

namespace rc {

/// A handle to a scene object or component: its scene's handle table, slot index and generation.
/// It reads as empty (nullptr) once the thing it names is gone, so "missing" is a test, never a crash.
/// A handle resolves only in the table it came from, so it never finds an object of another scene.
/// It must not be read after its scene is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            table_ = p->Handles();
            index_ = p->HandleIndex();
            generation_ = p->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    /// The named object, or nullptr when empty or gone.
    T* Get() const { return table_ ? static_cast<T*>(table_->Resolve(index_, generation_)) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// True when the handle was never set (as opposed to set and since destroyed).
    bool IsUnset() const { return index_ == 0; }
    void Reset() {
        table_ = nullptr;
        index_ = generation_ = 0;
    }

    bool operator==(const Ref& o) const {
        return table_ == o.table_ && index_ == o.index_ && generation_ == o.generation_;
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    const HandleTable* table_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace rc
