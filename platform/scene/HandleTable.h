#pragma once
#include <cstdint>
#include <vector>

namespace rc {

class Object;

/// The slots behind the handles of one scene's objects and components. A slot's generation
/// changes when its object dies, so a stale handle reads as empty; a handle also names its table,
/// so a handle from one scene never finds an object of another.
class HandleTable {
public:
    HandleTable();
    /// Objects still in the table are left without a slot.
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    /// Give an object without a slot one in this table.
    void Add(Object& object);
    /// The live object in a slot, or nullptr when the generation no longer matches. Inline: every
    /// Ref read comes here.
    Object* Resolve(uint32_t index, uint32_t generation) const {
        if (index == 0 || index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    /// Number of objects holding a slot.
    uint32_t LiveCount() const { return live_; }

private:
    friend class Object;
    void Remove(Object& object);

    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;  // slot 0 is never used: index 0 means empty
    std::vector<uint32_t> freeList_;
    uint32_t live_ = 0;
};

}  // namespace rc
