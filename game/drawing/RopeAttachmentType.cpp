/*
 * Decides from the two probe results whether a stroke stays; with a hit at one end, Hybrid and
 * FloatingAttachment keep it.
 */
#include "game/drawing/RopeAttachmentType.h"

namespace rc {

bool RopeAttachmentKeepsLine(RopeAttachmentType type, bool validStart, bool validEnd) {
    switch (type) {
        case RopeAttachmentType::OnlyAttachments:
            return validStart && validEnd;
        case RopeAttachmentType::NoAttachments:
            return !validStart && !validEnd;
        case RopeAttachmentType::Hybrid:
            return validStart || validEnd;
        case RopeAttachmentType::FloatingAttachment:
            return true;
    }
    // Reached by a number outside the enumeration, which keeps no line.
    return false;
}

}  // namespace rc
