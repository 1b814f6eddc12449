/*
 * Registers the label's fields for reflection and ties its place in the scene's component lists to
 * being enabled.
 */
#include "platform/ui/TextLabel.h"

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TextLabel, "TextLabel") {
    t.Field("Text", &TextLabel::Text)
        .Field("Color", &TextLabel::Color)
        .Field("FontSize", &TextLabel::FontSize)
        .Field("Bold", &TextLabel::Bold)
        .Field("Align", &TextLabel::Align)
        .Field("World", &TextLabel::World)
        .Field("WorldHeight", &TextLabel::WorldHeight)
        .Field("Outline", &TextLabel::Outline)
        .Field("OutlineColor", &TextLabel::OutlineColor)
        .Field("Shadow", &TextLabel::Shadow)
        .Field("ShrinkToFit", &TextLabel::ShrinkToFit)
        .Field("FaceCamera", &TextLabel::FaceCamera);
}

void TextLabel::OnEnable() {
    // Drawing walks this list to find world labels; labels on a screen canvas are reached through
    // the laid-out nodes instead.
    GetScene().Lists().Join(*this);
}

void TextLabel::OnDisable() {
    GetScene().Lists().Leave(*this);
}

}  // namespace rc
