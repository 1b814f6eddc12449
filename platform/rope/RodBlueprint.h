#pragma once
#include "platform/rope/LineBlueprint.h"

namespace rc {

/// Blueprint of a rod: particles plus one orientation per segment, resisting stretch, shear,
/// bend and twist. With keep-initial-shape on, the rest shape is the generated shape.
class RodBlueprint : public LineBlueprint {
public:
    bool IsRod() const override { return true; }
    bool KeepsInitialShape() const override { return keepInitialShape_; }
    /// Rest shape = drawn shape (true) or straight (false); read when assigned to an actor.
    void SetKeepInitialShape(bool keep) { keepInitialShape_ = keep; }
    bool GetKeepInitialShape() const { return keepInitialShape_; }

private:
    bool keepInitialShape_ = true;
};

}  // namespace rc
