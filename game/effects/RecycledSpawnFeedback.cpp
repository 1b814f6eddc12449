/*
 * Supplies the steps that the pooled spawn feedbacks share, while each derived class writes the
 * routine that orders them. A play starts that routine, which waits, takes an instance with
 * SpawnFromPool, books its return with DespawnLater and places it with PositionParticleSystem. The
 * pool is looked up in the scene on each call and not cached.
 */
#include "game/effects/RecycledSpawnFeedback.h"

#include "platform/core/Log.h"
#include "platform/pool/ObjectPool.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RecycledSpawnFeedback, "RecycledSpawnFeedback") {
    t.Inherit<Feedback>()
        .Field("ParticlesTemplate", &RecycledSpawnFeedback::ParticlesTemplate)
        .Field("DespawnTime", &RecycledSpawnFeedback::DespawnTime)
        .Field("SpawnDelay", &RecycledSpawnFeedback::SpawnDelay)
        .Field("PositionMode", &RecycledSpawnFeedback::PositionMode)
        .Field("InstantiatedPosition", &RecycledSpawnFeedback::InstantiatedPosition)
        .Field("TargetWorldPosition", &RecycledSpawnFeedback::TargetWorldPosition)
        .Field("Offset", &RecycledSpawnFeedback::Offset)
        .Field("SetParent", &RecycledSpawnFeedback::SetParent);
}

void RecycledSpawnFeedback::CustomPlayFeedback(const glm::vec3& position, float) {
    if (!Active) return;
    // Each play runs its own routine; earlier ones go on independently.
    StartRoutine(InstantiateParticleSystem(position));
}

// Offset is added in every mode, Script included: an anchor at (1, 2, 0) with Offset (0, 1, 0)
// gives (1, 3, 0).
glm::vec3 RecycledSpawnFeedback::GetPosition(const glm::vec3& position) const {
    glm::vec3 base = position;  // Script, and any value outside the list
    switch (PositionMode) {
        case PositionModes::FeedbackPosition:
            base = GetTransform().Position();
            break;
        case PositionModes::Transform:
            // Without an anchor there is nothing to place by: the play position stands in.
            if (const SceneObject* anchor = InstantiatedPosition.Get())
                base = anchor->GetTransform().Position();
            break;
        case PositionModes::WorldPosition:
            base = TargetWorldPosition;
            break;
        case PositionModes::Script:
            break;
    }
    return base + Offset;
}

void RecycledSpawnFeedback::PositionParticleSystem(SceneObject& system, const glm::vec3& FeedbackPos) {
    // Parenting applies only to the two modes that name an object; in WorldPosition and Script the
    // flag has no effect. A missing anchor logs a warning, and the instance is still placed below.
    if (SetParent) {
        if (PositionMode == PositionModes::FeedbackPosition) {
            system.SetParent(&GameObject(), true);
        } else if (PositionMode == PositionModes::Transform) {
            if (SceneObject* anchor = InstantiatedPosition.Get())
                system.SetParent(anchor, true);
            else
                GetLog().Warning("Set Parent Transform in Inspector");
        }
    }
    // The position is set after parenting, so the computed place is the last one written.
    system.GetTransform().SetPosition(GetPosition(FeedbackPos));
}

SceneObject* RecycledSpawnFeedback::SpawnFromPool() {
    if (!ParticlesTemplate) return nullptr;
    ObjectPool* pool = GetScene().System<ObjectPool>();
    if (!pool) return nullptr;
    // The instance comes out at the origin, unrotated; the routine must still call
    // PositionParticleSystem.
    return pool->Spawn(ParticlesTemplate, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// With the default DespawnTime of 3 s the pool is asked for the instance after 3.1 s.
void RecycledSpawnFeedback::DespawnLater(SceneObject& instance) {
    if (ObjectPool* pool = GetScene().System<ObjectPool>())
        pool->Despawn(&instance, DespawnTime + kDespawnSlack);
}

}  // namespace rc
