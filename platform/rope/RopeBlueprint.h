#pragma once
#include "platform/rope/LineBlueprint.h"

namespace rc {

/// Blueprint of a rope: particles joined by distance and bending constraints, which can tear.
class RopeBlueprint : public LineBlueprint {
public:
    bool IsRod() const override { return false; }
};

}  // namespace rc
