/*
 * Submits the switched-on shapes to the debug lines again in each Update, so a change of position,
 * size or colour shows on the next frame. Nothing is kept between frames.
 */
#include "game/util/Orv_Guides.h"

#include "platform/render/DebugLines.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Orv_Guides, "Orv_Guides") {
    t.Field("DrawRect", &Orv_Guides::DrawRect)
        .Field("RectBounds", &Orv_Guides::RectBounds)
        .Field("DrawWireRect", &Orv_Guides::DrawWireRect)
        .Field("RectWireBounds", &Orv_Guides::RectWireBounds)
        .Field("DrawSphere", &Orv_Guides::DrawSphere)
        .Field("Radius", &Orv_Guides::Radius)
        .Field("GuidesColor", &Orv_Guides::GuidesColor)
        .Field("m_Offset", &Orv_Guides::m_Offset);
}

void Orv_Guides::Update() {
    DebugLines* lines = GetScene().System<DebugLines>();
    if (!lines || !lines->Enabled()) return;
    // The offset is added along the world axes, so the object's rotation and scale do not affect
    // it.
    const glm::vec3 center = GetTransform().Position() + m_Offset;
    // The three switches are independent, and shapes shown together share one centre.
    if (DrawWireRect) lines->WireBox(center, RectWireBounds, GuidesColor);
    if (DrawRect) lines->SolidBox(center, RectBounds, GuidesColor);
    if (DrawSphere) lines->Sphere(center, Radius, GuidesColor);
}

}  // namespace rc
