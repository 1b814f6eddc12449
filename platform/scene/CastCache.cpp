/*
 * Adds an answer to the cast table and returns it as 1 or 0, growing first so that probes always
 * meet an empty slot.
 */
#include "platform/scene/CastCache.h"

namespace rc {

int CastCache::Store(const void* from, const void* to, bool is) {
    // Storing a 33rd entry doubles 64 slots to 128.
    if ((used_ + 1) * 2 > entries_.size()) {
        std::vector<Entry> old(entries_.size() ? entries_.size() * 2 : 64);
        old.swap(entries_);
        used_ = 0;
        for (const Entry& e : old)
            if (e.from) Store(e.from, e.to, e.is);
    }
    size_t i = Slot(from, to);
    while (entries_[i].from) i = (i + 1) & (entries_.size() - 1);
    entries_[i] = {from, to, is};
    ++used_;
    return is ? 1 : 0;
}

}  // namespace rc
