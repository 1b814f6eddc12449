/*
 * Gives objects numbered slots and takes them back, reusing the most recently freed number first.
 * Each removal moves the slot's generation on, so handles to the former occupant stop resolving
 * even after the slot is filled again.
 */
#include "platform/scene/HandleTable.h"

#include "platform/scene/Object.h"

namespace rc {

HandleTable::HandleTable() : slots_(1) {}

HandleTable::~HandleTable() {
    for (Slot& s : slots_)
        if (s.object) s.object->table_ = nullptr;
}

void HandleTable::Add(Object& object) {
    if (object.table_) return;
    uint32_t index;
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[index].object = &object;
    object.table_ = this;
    object.index_ = index;
    object.generation_ = slots_[index].generation;
    ++live_;
}

void HandleTable::Remove(Object& object) {
    Slot& s = slots_[object.index_];
    s.object = nullptr;
    // Generation 0 is skipped on wrap-around, because it is what an object without a slot reports.
    if (++s.generation == 0) s.generation = 1;
    freeList_.push_back(object.index_);
    --live_;
    object.table_ = nullptr;
}

}  // namespace rc
