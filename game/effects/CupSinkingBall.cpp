#include "game/effects/CupSinkingBall.h"

#include <algorithm>
#include <cmath>

#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallManager.h"
#include "game/effects/CupLiquidLevel.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(CupSinkingBall, "CupSinkingBall") {
    t.Field("Velocity", &CupSinkingBall::Velocity)
        .Field("Radius", &CupSinkingBall::Radius)
        .Field("Age", &CupSinkingBall::Age)
        .Field("SinkAge", &CupSinkingBall::SinkAge);
}

CupSinkingBall* CupSinkingBall::Spawn(BallCollectorManager& cup, BallManager& ball) {
    MeshRenderer* look = ball.BallMesh.Get();
    if (!look) return nullptr;
    Scene& scene = cup.GetScene();
    SceneObject* o = scene.CreateObject("SinkingBall", &cup.GameObject());
    const Transform& from = look->GetTransform();
    o->GetTransform().SetPosition(from.Position());
    o->GetTransform().SetRotation(from.Rotation());
    const glm::vec3 parentScale = cup.GetTransform().LossyScale();
    const glm::vec3 scale = from.LossyScale() / glm::max(parentScale, glm::vec3(1e-6f));
    o->GetTransform().SetLocalScale(scale);
    MeshRenderer* mr = o->AddComponent<MeshRenderer>();
    mr->Mesh = look->Mesh;
    // Drawn after the glass and the liquid it is in, so the glass does not wash its colour out.
    Material m = look->DrawnMaterial();
    m.SetTransparent(true);
    m.SetFloat("_SortNearer", 2.0f);
    mr->SetMaterial(m);
    CupSinkingBall* sink = o->AddComponent<CupSinkingBall>();
    sink->Velocity = ball.GetBallVelocity();
    sink->Radius = 0.5f * from.LossyScale().x;  // the sphere mesh has a diameter of 1
    sink->FullScale = scale;
    sink->Cup = &cup;
    sink->Liquid = cup.GetComponentInChildren<CupLiquidLevel>();
    return sink;
}

void CupSinkingBall::Update() {
    const float dt = GetScene().GetTime().deltaTime;
    Age += dt;
    Transform& tr = GetTransform();
    glm::vec3 pos = tr.Position();
    const BallCollectorManager* cup = Cup.Get();
    const CupLiquidLevel* liquid = Liquid.Get();
    if (SinkAge < 0.0f) {
        // Falling inside the glass: the walls soon stop any sideways speed.
        Velocity.y -= Gravity * dt;
        Velocity.x *= std::exp(-8.0f * dt);
        Velocity.z = 0.0f;
        pos += Velocity * dt;
        const float surface =
            liquid ? liquid->SurfaceHeight() : (cup ? cup->GetTransform().Position().y : pos.y);
        if (pos.y - Radius * 0.3f <= surface) {
            SinkAge = 0.0f;
            if (CupLiquidLevel* l = Liquid.Get()) l->Receive(Velocity);
            Velocity *= glm::vec3(0.3f, 0.1f, 0.0f);
            pos.y = std::max(pos.y, surface - Radius * 0.4f);
        }
    } else {
        // In the liquid: it settles into the surface and shrinks away there (it is drawn over the
        // liquid, so it must not sink below the surface and show in front of it).
        SinkAge += dt;
        Velocity *= std::exp(-10.0f * dt);
        pos += Velocity * dt;
        if (liquid) pos.y = std::max(pos.y, liquid->SurfaceHeight() - Radius * 0.4f);
        const float left = std::max(0.0f, 1.0f - SinkAge / SinkDuration);
        tr.SetLocalScale(FullScale * left);
        if (MeshRenderer* mr = GetComponent<MeshRenderer>()) {
            glm::vec4 c = mr->GetMaterial().Color();
            c.a = std::min(1.0f, 2.0f * left);
            mr->GetMaterial().SetColor(c);
        }
    }
    if (cup) {
        const Transform& ct = cup->GetTransform();
        const float half = std::max(0.0f, InsideHalfWidth * ct.LossyScale().x - Radius);
        const float cx = ct.Position().x;
        pos.x = std::clamp(pos.x, cx - half, cx + half);
    }
    tr.SetPosition(pos);
    if (SinkAge >= SinkDuration || Age >= MaxAge) GetScene().Destroy(&GameObject());
}

}  // namespace rc
