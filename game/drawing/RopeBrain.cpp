/*
 * Turns one press, drag and release into steps of a line builder. Builder calls carry no position,
 * so DrawPoints is first moved to a place on the pointer's path and the builder is stepped after
 * it. Update probes the start on the press and the end on the release; LateUpdate repeats the
 * builder calls for the same frame and closes the press. The probe results stay here, where
 * GetAttachmentInfo hands them out.
 */
#include "game/drawing/RopeBrain.h"

#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/RopeSettings.h"
#include "platform/app/Engine.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeBrain, "RopeBrain") {
    t.Field("Rope", &RopeBrain::Rope)
        .Field("Rod", &RopeBrain::Rod)
        .Field("Tearable", &RopeBrain::Tearable)
        .Field("ropeType", &RopeBrain::ropeType);
}

namespace {
// The rope builder is reached by its registered operations, so this controller does not
// depend on its class.
constexpr const char* kRopeBuilderType = "DrawRope";

// A missing component or an unknown name does nothing and reports nothing, so a renamed operation
// would simply stop the rope from being drawn.
void InvokeOp(Component* c, const char* name) {
    if (!c) return;
    if (const OpDesc* op = c->Type().FindOp(name)) op->invoke(*c);
}
}  // namespace

void RopeBrain::Awake() {
    rs = GetComponent<RopeSettings>();
    dp = GetComponent<DrawPoints>();
    drawRod = GetComponent<DrawRod>();
    // The first live component whose type name matches is taken; drawRope stays empty when there
    // is none.
    for (const auto& c : GameObject().Components())
        if (!c->IsDestroyed() && c->Type().name == kRopeBuilderType) {
            drawRope = c.get();
            break;
        }
}

void RopeBrain::SetStartInfo(const RopeAttachmentInfo& info) {
    m_StartInfo = info;
    HasValidStartAttachment = info.found;
}

void RopeBrain::SetEndInfo(const RopeAttachmentInfo& info) {
    m_EndInfo = info;
    HasValidEndAttachment = info.found;
}

// The flag is derived again from the stored result, so the two agree after a read even if the
// public field was changed elsewhere.
const RopeAttachmentInfo& RopeBrain::GetStartInfo() {
    HasValidStartAttachment = m_StartInfo.found;
    return m_StartInfo;
}

const RopeAttachmentInfo& RopeBrain::GetEndInfo() {
    HasValidEndAttachment = m_EndInfo.found;
    return m_EndInfo;
}

// With Rod set, a DrawRod must sit on the same object. The rope branch gets by without its
// builder.
void RopeBrain::BuilderPointStep() {
    if (Rod)
        drawRod->CalculateMinimumDisplacement();
    else
        InvokeOp(drawRope.Get(), "CalculateMinimumDisplacement");
}

void RopeBrain::BuilderFinish() {
    if (Rod)
        drawRod->FinishRopeCompleted();
    else
        InvokeOp(drawRope.Get(), "FinishRopeCompleted");
}

void RopeBrain::Update() {
    HandleLogic();
}

void RopeBrain::LateUpdate() {
    HandleLateLogic();
}

void RopeBrain::HandleLogic() {
    const Input& input = Require<Input>();
    // Set before the test below, so that the frame of the press itself is handled.
    if (input.GetMouseButtonDown(0)) m_PressSeen = true;
    if (!m_PressSeen) return;
    if (input.GetMouseButtonDown(0)) {
        SetStartInfo(dp->GetValidStartAttachment());
        BuilderPointStep();
    }
    if (input.GetMouseButton(0)) {
        // Every place the finger passed since the last frame first, so that a fast stroke keeps its
        // shape when frames are slow.
        const std::vector<glm::vec2>& path = input.PointerPath();
        // The last place is left to CurrentPos: a path of 4 places gives 3 steps here and the
        // fourth below. Writing i + 1 keeps an empty path from wrapping around, as size() - 1
        // would.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            dp->CurrentPosAt(path[i]);
            BuilderPointStep();
        }
        dp->CurrentPos();
        BuilderPointStep();
    }
    if (input.GetMouseButtonUp(0)) {
        // The moves of a slow frame in which the finger also lifted.
        for (glm::vec2 p : input.PointerPath()) {
            dp->CurrentPosAt(p);
            BuilderPointStep();
        }
        // Probed after the path was fed and stored before the finish, so that GetAttachmentInfo(2)
        // returns this stroke's end while the builder finishes.
        SetEndInfo(dp->GetValidEndAttachment());
        BuilderFinish();
    }
}

void RopeBrain::HandleLateLogic() {
    const Input& input = Require<Input>();
    if (!m_PressSeen) return;
    if (input.GetMouseButtonDown(0)) BuilderPointStep();
    if (input.GetMouseButton(0)) BuilderPointStep();
    if (input.GetMouseButtonUp(0)) BuilderFinish();
    // Cleared here and not in Update, because the late pass of the release frame still has to get
    // past the test above.
    if (!input.GetMouseButton(0)) m_PressSeen = false;
}

// A number other than 1 or 2 gives the empty result, as does a finished game.
RopeAttachmentInfo RopeBrain::GetAttachmentInfo(int StartOrEnd) {
    const bool finished = rs && rs->GameFinished;
    if (StartOrEnd == 2 && HasValidEndAttachment && !finished) return GetEndInfo();
    if (StartOrEnd == 1 && HasValidStartAttachment && !finished) return GetStartInfo();
    return RopeAttachmentInfo::None();
}

}  // namespace rc
