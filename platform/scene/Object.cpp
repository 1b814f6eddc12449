/*
 * Gives the object's slot back on destruction, if it has one.
 */
#include "platform/scene/Object.h"

#include "platform/scene/HandleTable.h"

namespace rc {

Object::~Object() {
    if (table_) table_->Remove(*this);
}

}  // namespace rc
