/*
 * Holds the values that the line records and the controller look up on a handler. It has no
 * methods that check or clamp them, so code that reads a value must cope with zero or an empty
 * reference. Many numbers start at 0 and need a real value from outside.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "platform/scene/Reflect.h"

namespace rc {

// Declarations are enough here, as a shared_ptr member can name a type that is still incomplete.
class Material;
class RopeSection;
class RopeSolver;
class Template;

/// Tuning of a drawing handler: line geometry, simulation options, materials, end-marker
/// scales, tearing, and the run-time slots the builders share while a line is drawn.
class RopeSettings : public Component {
    RC_COMPONENT(RopeSettings)
public:
    // Once true, RopeBrain::GetAttachmentInfo returns the empty result for both ends.
    bool GameFinished = false;
    Ref<SceneObject> RopeHolder;
    Ref<SceneObject> RopePointsHolder;
    Ref<RopeSolver> solver;
    // Given to the colliders of the end markers.
    int32_t RopeLayer = 0;
    Ref<SceneObject> ActiveRopeTransform;  ///< run-time slot
    float RopeResoluion = 0.0f;
    float RopeBlueprintThickness = 0.0f;
    float RopeMeshThickessScale = 0.0f;
    bool SurfaceCollisions = false;
    bool SelfCollisions = false;
    std::shared_ptr<const RopeSection> SimRopeSection;
    float TangentDistance = 0.0f;
    float RopeEndsThickness = 0.0f;
    float RopeMaxBend = 0.0f;
    float RopeMinimumDrawDistance = 0.5f;
    // The comparison in LineInfo is strict, so a line of exactly this rest length counts as too
    // short.
    float MinimumRopeLength = 0.5f;
    Ref<SceneObject> ActiveRodTransform;  ///< run-time slot
    float RodResoluion = 0.0f;
    float RodBlueprintThickness = 0.0f;
    float RodMeshThickessScale = 0.0f;
    bool RodSurfaceCollisions = false;
    bool RodSelfCollisions = false;
    std::shared_ptr<const RopeSection> SimRodSection;
    float RodTangentDistance = 0.0f;
    float RodRopeEndsThickness = 0.0f;
    float RodRopeMaxBend = 0.0f;
    float RodMinimumDrawDistance = 0.5f;
    float MinimumRodLength = 0.5f;
    std::shared_ptr<const Material> mat_BeingDrawn;
    std::shared_ptr<const Material> mat_Inactive;
    std::shared_ptr<const Material> mat_Active;
    std::shared_ptr<const Material> mat_RopeEndsActive;
    // Both end markers are spawned from this one template.
    std::shared_ptr<const Template> DisplaySpheres;
    float RopeEndsInactiveScale = 0.6f;
    float RopeEndActiveScale = 0.8f;
    int32_t RopeTearingRate = 0;
    float RopeTearingResistance = 0.0f;
    float RopeTensionColorMultiplier = 0.0f;
    float RopeMaxTension = 0.0f;
};

}  // namespace rc
