#pragma once
#include "platform/scene/Ref.h"

namespace rc {

class RopeAttachable;

/// Result of probing a stroke end for an attachable: (found, attachable), (false, none) when
/// nothing was found.
struct RopeAttachmentInfo {
    bool found = false;
    Ref<RopeAttachable> attachable;

    /// The result that found nothing.
    static RopeAttachmentInfo None() { return {}; }
};

}  // namespace rc
