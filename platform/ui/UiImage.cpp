/*
 * Registers the image's fields with the type reflection; the class holds only data, which drawing
 * and the pointer raycast read.
 */
#include "platform/ui/UiImage.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(UiImage, "UiImage") {
    t.Field("Sprite", &UiImage::Sprite)
        .Field("Color", &UiImage::Color)
        .Field("RaycastTarget", &UiImage::RaycastTarget)
        .Field("Sliced", &UiImage::Sliced)
        .Field("BorderScale", &UiImage::BorderScale)
        .Field("PreserveAspect", &UiImage::PreserveAspect);
}

}  // namespace rc
