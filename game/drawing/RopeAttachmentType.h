#pragma once
#include <cstdint>

#include "platform/scene/EnumNames.h"

namespace rc {

/// Attachment policy of a drawing handler: which finished strokes survive.
enum class RopeAttachmentType : int32_t {
    OnlyAttachments = 0,     ///< both ends found an attachable
    NoAttachments = 1,       ///< neither end found one
    Hybrid = 2,              ///< at least one end found one
    FloatingAttachment = 3,  ///< always; both ends are pinned where they were drawn
};

/// True when a stroke with these probe results survives under the policy.
bool RopeAttachmentKeepsLine(RopeAttachmentType type, bool validStart, bool validEnd);

}  // namespace rc

RC_ENUM_NAMES(rc::RopeAttachmentType, {{"OnlyAttachments", rc::RopeAttachmentType::OnlyAttachments},
                                       {"NoAttachments", rc::RopeAttachmentType::NoAttachments},
                                       {"Hybrid", rc::RopeAttachmentType::Hybrid},
                                       {"FloatingAttachment", rc::RopeAttachmentType::FloatingAttachment}});
