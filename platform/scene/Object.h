#pragma once
#include <cstdint>

namespace rc {

/// Base of everything a handle can name (scene objects and components).
/// Each live Object owns a slot in a process-wide table; the slot's generation
/// changes when the Object dies, so stale handles read as empty.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Slot index of this object in the handle table.
    uint32_t HandleIndex() const { return index_; }
    /// Generation of this object's slot (never 0 for a live object).
    uint32_t HandleGeneration() const { return generation_; }

    /// The live object in a slot, or nullptr when the generation no longer matches.
    static Object* Resolve(uint32_t index, uint32_t generation);
    /// Number of live objects (for leak checks in tests).
    static uint32_t LiveCount();

private:
    uint32_t index_;
    uint32_t generation_;
};

}  // namespace rc
