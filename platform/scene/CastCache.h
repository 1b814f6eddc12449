#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace rc {

class Component;

/// Remembers, per concrete component class and wanted type, whether a component of that class is
/// one, so that the hierarchy's component lookups cast with a table look-up instead of a
/// dynamic_cast each. A component's concrete class fixes the answer; the pointer is then the
/// plain static downcast, which is what dynamic_cast gives for a type derived from Component.
/// One cache per scene (scenes do not share components across threads).
class CastCache {
public:
    template <class T, class C>
    T* As(C* component) {
        if constexpr (std::is_base_of_v<Component, T> && std::is_base_of_v<C, T>) {
            const void* from = &typeid(*component);
            const void* to = Key<T>();
            int known = Find(from, to);
            if (known < 0) known = Store(from, to, dynamic_cast<T*>(component) != nullptr);
            return known ? static_cast<T*>(component) : nullptr;
        } else {
            return dynamic_cast<T*>(component);
        }
    }

    /// Number of (class, wanted type) answers held.
    size_t Size() const { return used_; }

private:
    struct Entry {
        const void* from = nullptr;
        const void* to = nullptr;
        bool is = false;
    };
    // One address per wanted type.
    template <class T>
    static const void* Key() {
        static const char key = 0;
        return &key;
    }
    size_t Slot(const void* from, const void* to) const {
        const auto a = reinterpret_cast<std::uintptr_t>(from);
        const auto b = reinterpret_cast<std::uintptr_t>(to);
        const std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
        return static_cast<size_t>(h >> 40) & (entries_.size() - 1);
    }
    int Find(const void* from, const void* to) const {
        if (entries_.empty()) return -1;
        for (size_t i = Slot(from, to);; i = (i + 1) & (entries_.size() - 1)) {
            const Entry& e = entries_[i];
            if (!e.from) return -1;
            if (e.from == from && e.to == to) return e.is ? 1 : 0;
        }
    }
    int Store(const void* from, const void* to, bool is);

    std::vector<Entry> entries_;  // open addressing, a power of two long, at most half full
    size_t used_ = 0;
};

}  // namespace rc
