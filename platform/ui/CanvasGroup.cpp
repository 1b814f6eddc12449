/*
 * Registers the alpha and raycast-blocking fields of CanvasGroup with the type reflection.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(CanvasGroup, "CanvasGroup") {
    t.Field("Alpha", &CanvasGroup::Alpha).Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts);
}

}  // namespace rc
