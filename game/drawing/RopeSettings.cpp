/*
 * Publishes the handler's tuning values to the reflection system and adds no behaviour of its own.
 * Drawing code reads the members directly, while code that works by name goes through this table.
 * Rope and rod have parallel sets of geometry and collision values; the materials, marker scales
 * and tearing values follow them. A field that nothing sets keeps its initial value from the
 * class.
 */
#include "game/drawing/RopeSettings.h"

#include "platform/render/MaterialAsset.h"
#include "platform/rope/RopeSectionAsset.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

// The text is independent of the member's name. Renaming a member in C++ leaves the text as it is,
// but changing the text changes the name by which the field is found, so spellings such as
// RopeResoluion and RopeMeshThickessScale must match whatever already uses them. A new member
// needs its own entry to be reachable by name. ActiveRopeTransform and ActiveRodTransform have no
// entry, since they hold state of the line being drawn and are no tuning.
RC_REGISTER(RopeSettings, "RopeSettings") {
    t.Field("GameFinished", &RopeSettings::GameFinished)
        .Field("RopeHolder", &RopeSettings::RopeHolder)
        .Field("RopePointsHolder", &RopeSettings::RopePointsHolder)
        .Field("solver", &RopeSettings::solver)
        .Field("RopeLayer", &RopeSettings::RopeLayer)
        .Field("RopeResoluion", &RopeSettings::RopeResoluion)
        .Field("RopeBlueprintThickness", &RopeSettings::RopeBlueprintThickness)
        .Field("RopeMeshThickessScale", &RopeSettings::RopeMeshThickessScale)
        .Field("SurfaceCollisions", &RopeSettings::SurfaceCollisions)
        .Field("SelfCollisions", &RopeSettings::SelfCollisions)
        .Field("SimRopeSection", &RopeSettings::SimRopeSection)
        .Field("TangentDistance", &RopeSettings::TangentDistance)
        .Field("RopeEndsThickness", &RopeSettings::RopeEndsThickness)
        .Field("RopeMaxBend", &RopeSettings::RopeMaxBend)
        .Field("RopeMinimumDrawDistance", &RopeSettings::RopeMinimumDrawDistance)
        .Field("MinimumRopeLength", &RopeSettings::MinimumRopeLength)
        .Field("RodResoluion", &RopeSettings::RodResoluion)
        .Field("RodBlueprintThickness", &RopeSettings::RodBlueprintThickness)
        .Field("RodMeshThickessScale", &RopeSettings::RodMeshThickessScale)
        .Field("RodSurfaceCollisions", &RopeSettings::RodSurfaceCollisions)
        .Field("RodSelfCollisions", &RopeSettings::RodSelfCollisions)
        .Field("SimRodSection", &RopeSettings::SimRodSection)
        .Field("RodTangentDistance", &RopeSettings::RodTangentDistance)
        .Field("RodRopeEndsThickness", &RopeSettings::RodRopeEndsThickness)
        .Field("RodRopeMaxBend", &RopeSettings::RodRopeMaxBend)
        .Field("RodMinimumDrawDistance", &RopeSettings::RodMinimumDrawDistance)
        .Field("MinimumRodLength", &RopeSettings::MinimumRodLength)
        .Field("mat_BeingDrawn", &RopeSettings::mat_BeingDrawn)
        .Field("mat_Inactive", &RopeSettings::mat_Inactive)
        .Field("mat_Active", &RopeSettings::mat_Active)
        .Field("mat_RopeEndsActive", &RopeSettings::mat_RopeEndsActive)
        .Field("DisplaySpheres", &RopeSettings::DisplaySpheres)
        .Field("RopeEndsInactiveScale", &RopeSettings::RopeEndsInactiveScale)
        .Field("RopeEndActiveScale", &RopeSettings::RopeEndActiveScale)
        .Field("RopeTearingRate", &RopeSettings::RopeTearingRate)
        .Field("RopeTearingResistance", &RopeSettings::RopeTearingResistance)
        .Field("RopeTensionColorMultiplier", &RopeSettings::RopeTensionColorMultiplier)
        .Field("RopeMaxTension", &RopeSettings::RopeMaxTension);
}

}  // namespace rc
