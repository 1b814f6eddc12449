#pragma once
#include <cstdint>

namespace rc {

class HandleTable;

/// Base of everything a handle can name (scene objects and components).
/// A live Object takes a slot in its scene's handle table when it joins the scene; the slot's
/// generation changes when the Object dies, so stale handles read as empty.
class Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The handle table this object has a slot in (nullptr before it joined a scene).
    const HandleTable* Handles() const { return table_; }
    /// Slot index of this object in its handle table (0: none).
    uint32_t HandleIndex() const { return index_; }
    /// Generation of this object's slot (never 0 for an object in a table).
    uint32_t HandleGeneration() const { return generation_; }

private:
    friend class HandleTable;
    HandleTable* table_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace rc
