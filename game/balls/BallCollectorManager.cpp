#include "game/balls/BallCollectorManager.h"

#include <algorithm>
#include <cmath>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/effects/CupSinkingBall.h"
#include "game/flow/RefGOManager.h"
#include "game/settings/AudioManager.h"
#include "platform/core/OkLab.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/TextLabel.h"

namespace rc {

RC_REGISTER(BallCollectorManager, "BallCollectorManager") {
    t.Field("RGOM", &BallCollectorManager::RGOM)
        .Field("TargetCollectCt", &BallCollectorManager::TargetCollectCt)
        .Field("CollectBallCt", &BallCollectorManager::CollectBallCt)
        .Field("CurTextLabel", &BallCollectorManager::CurTextLabel)
        .Field("LastCollectTime", &BallCollectorManager::LastCollectTime)
        .Field("beerCupMesh", &BallCollectorManager::beerCupMesh);
}

float BallCollectorManager::Now() const {
    return static_cast<float>(GetScene().GetTime().fixedTime);
}

std::string BallCollectorManager::LabelText(int count, int target) {
    return std::to_string(count) + "|" + std::to_string(target);
}

glm::vec4 BallCollectorManager::LabelColor(int count, int target, const glm::vec4& startCol,
                                           const glm::vec4& reachedCol) {
    float t = static_cast<float>(count) / static_cast<float>(target);
    // A target of 0 before the first ball gives 0/0: show the start colour.
    if (std::isnan(t)) t = 0.0f;
    // Blended by how the colours look rather than by their values: a value blend of red and
    // green passes through a dark olive that is hard to read; this one goes by orange and yellow.
    return OkLab::Mix(startCol, reachedCol, t);
}

void BallCollectorManager::Init(RefGOManager* rgom, int targetCollectCt) {
    RGOM = rgom;
    TargetCollectCt = targetCollectCt;
    CurTextLabel = GetComponentInChildren<TextLabel>();
    UpdateCollectBallCt();
    LastCollectTime = Now();
}

void BallCollectorManager::UpdateCollectBallCt() {
    TextLabel* label = CurTextLabel.Get();
    if (!label) return;
    label->SetColor(
        LabelColor(CollectBallCt, TargetCollectCt, RGOM->CollectStartCol, RGOM->CollectReachedCol));
    label->SetText(LabelText(CollectBallCt, TargetCollectCt));
}

bool BallCollectorManager::IsFinishedCollecting() const {
    return Now() - LastCollectTime > CollectCompleteDuration;
}

void BallCollectorManager::OnTriggerEnter(Collider& other) {
    BallManager* ball = other.GameObject().GetComponent<BallManager>();
    if (!ball) return;
    ++CollectBallCt;
    UpdateCollectBallCt();
    ball->PlayBallCollectedFX();
    if (RGOM && RGOM->AudioMgr) RGOM->AudioMgr->PlayCollectAudio();
    if (AllBallsManager* reg = RGOM ? RGOM->AllBallsMgr.Get() : nullptr) {
        // The ball leaves play now; a copy of its look is seen to drop into the liquid.
        if (reg->IsRegistered(ball)) CupSinkingBall::Spawn(*this, *ball);
        reg->RemoveBallMgr(ball);
    }
    LastCollectTime = Now();
}

}  // namespace rc
