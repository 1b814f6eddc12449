#include "platform/scene/Object.h"

#include <vector>

namespace rc {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used: index 0 means empty
    std::vector<uint32_t> freeList;
    uint32_t live = 0;
};
// Never destroyed: objects owned by other statics may die after it during exit.
Table& GetTable() {
    static Table* t = new Table;
    return *t;
}
}  // namespace

Object::Object() {
    Table& t = GetTable();
    if (!t.freeList.empty()) {
        index_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
    ++t.live;
}

Object::~Object() {
    Table& t = GetTable();
    Slot& s = t.slots[index_];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    t.freeList.push_back(index_);
    --t.live;
}

Object* Object::Resolve(uint32_t index, uint32_t generation) {
    if (index == 0) return nullptr;
    Table& t = GetTable();
    if (index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

uint32_t Object::LiveCount() {
    return GetTable().live;
}

}  // namespace rc
