#pragma once
#include "game/drawing/RopeAttachmentInfo.h"
#include "game/drawing/RopeAttachmentType.h"
#include "platform/scene/Reflect.h"

namespace rc {

class DrawPoints;
class DrawRod;
class RopeSettings;

/// The drawing controller: reads the pointer in two passes every frame (Update and
/// LateUpdate), probes the stroke's ends through DrawPoints, keeps the two probe results and
/// drives the line builder chosen by Rod. It also holds the handler's attachment policy.
/// Only a press it saw begin counts: a finger already down when the handler came (a tap on
/// retry or next followed at once by a touch on the playfield) is ignored until its release.
class RopeBrain : public Component {
    RC_COMPONENT(RopeBrain)
public:
    Ref<DrawPoints> dp;
    Ref<Component> drawRope;  ///< the rope builder on the same object, if any
    Ref<DrawRod> drawRod;
    Ref<RopeSettings> rs;
    bool Rope = false;
    bool Rod = true;
    bool Tearable = false;
    RopeAttachmentType ropeType = RopeAttachmentType::FloatingAttachment;
    bool HasValidStartAttachment = false;
    bool HasValidEndAttachment = false;
    RopeAttachmentInfo m_StartInfo;
    RopeAttachmentInfo m_EndInfo;

    /// 1: the stored start result, 2: the stored end result, when valid and the game runs on;
    /// (false, none) otherwise.
    RopeAttachmentInfo GetAttachmentInfo(int StartOrEnd);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    void HandleLogic();
    void HandleLateLogic();
    void BuilderPointStep();
    void BuilderFinish();
    void SetStartInfo(const RopeAttachmentInfo& info);
    void SetEndInfo(const RopeAttachmentInfo& info);
    const RopeAttachmentInfo& GetStartInfo();
    const RopeAttachmentInfo& GetEndInfo();

    bool m_PressSeen = false;  // the current press began while this handler ran its frames
};

}  // namespace rc
