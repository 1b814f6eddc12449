/*
 * Plays the hint as a looping coroutine. Update calls DrawHint every frame, and DrawHint starts
 * PlayHints whenever StopHint is false and no playback is marked as running, so a finished pass is
 * followed by another until HideHint. ShowHint merely clears StopHint. HideHint raises run_ and
 * sets StopHint, and a running PlayHints notices either one at its next Stopped check. The hand,
 * the tint and the m_HintBeingShown flag are shared by both routines.
 */
#include "game/hints/LevelHinter.h"

#include <algorithm>
#include <string>

#include "game/hints/HintDrawer.h"
#include "platform/scene/CurveField.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/tween/Tweens.h"

namespace rc {

RC_REGISTER(LevelHinter, "LevelHinter") {
    t.Field("PerPointDuration", &LevelHinter::PerPointDuration)
        .Field("HandPointer", &LevelHinter::HandPointer)
        .Field("DarknessTint", &LevelHinter::DarknessTint)
        .Field("HintDrawerPerRope", &LevelHinter::HintDrawerPerRope)
        .Field("SpeedCurve", &LevelHinter::SpeedCurve)
        .Field("PerRopeDuration", &LevelHinter::PerRopeDuration)
        .Op("ShowHint", &LevelHinter::ShowHint)
        .Op("HideHint", &LevelHinter::HideHint)
        .Op("SpawnNewRopeHintDrawer", &LevelHinter::SpawnNewRopeHintDrawer);
}

void LevelHinter::Awake() {
    // The member starts out false, so without this line the first Update would start playback
    // unasked.
    StopHint = true;
    // Taken before any punch can change the size; HideHintCo puts it back.
    if (SceneObject* hand = HandPointer.Get()) handRestScale_ = hand->GetTransform().LocalScale();
}

// Not a plain getter: every call also writes the flag to the tint's active state.
bool LevelHinter::HintBeingShown() {
    if (SceneObject* tint = DarknessTint.Get()) tint->SetActive(m_HintBeingShown);
    return m_HintBeingShown;
}

void LevelHinter::SetHintBeingShown(bool shown) {
    m_HintBeingShown = shown;
    if (SceneObject* tint = DarknessTint.Get()) tint->SetActive(shown);
}

void LevelHinter::DrawHint() {
    // StopHint is tested first, so the tint is left alone while no hint is wanted.
    if (!StopHint && !HintBeingShown()) StartRoutine(PlayHints());
}

void LevelHinter::ShowHint() {
    StopHint = false;
}

void LevelHinter::HideHint() {
    StartRoutine(HideHintCo());
}

void LevelHinter::PunchScale(SceneObject& o, float strength) {
    if (Tweens* tweens = GetScene().System<Tweens>())
        tweens->PunchScale(o.GetTransform(), glm::vec3(strength), 0.2f, 10, 1.0f);
}

Routine LevelHinter::PlayHints() {
    // The number this playback belongs to. Started at 3, it ends after a HideHint makes run_ 4,
    // even if ShowHint has cleared StopHint again by then.
    const uint32_t run = run_;
    SetHintBeingShown(true);
    for (size_t i = 0; i < HintDrawerPerRope.size(); ++i) {
        HintDrawer* line = HintDrawerPerRope[i].Get();
        if (!line || !line->HintReady) continue;
        if (SceneObject* hand = HandPointer.Get()) hand->SetActive(true);
        // A copy, because the loops below keep indexing it across many frames; each reference is
        // looked up again after a wait and may have become null.
        const std::vector<Ref<SceneObject>> points = line->HintPoints;
        const size_t n = points.size();
        // Overwritten for each line: 12 points at 0.1 s give 1.2 s. The dwell below divides by n
        // again, so the curve scales PerPointDuration.
        PerRopeDuration = PerPointDuration * static_cast<float>(n);

        // Glide to the first point; a hand that cannot get there in time starts the line anyway.
        if (n >= 2) {
            float approach = 0.0f;
            for (;;) {
                const float dt = GetScene().GetTime().deltaTime;
                approach += dt;
                SceneObject* hand = HandPointer.Get();
                SceneObject* first = points[0].Get();
                if (hand && first) {
                    Transform& h = hand->GetTransform();
                    const glm::vec3 target = first->GetTransform().Position();
                    // Covers a fraction of the remaining way: at dt 0.02 that is 10% a frame, so a
                    // start 1 unit away is within 0.1 after 22 frames. The cap at 1 stops a long
                    // frame from overshooting.
                    h.SetPosition(glm::mix(h.Position(), target, std::min(5.0f * dt, 1.0f)));
                    if (glm::distance(h.Position(), target) < kApproachReach) break;
                }
                co_await NextFrame{};
                // The only way out when the hand or the first point is missing.
                if (approach > kApproachLimit) break;
            }
        }

        co_await NextPhysicsStep{};
        if (SceneObject* hand = HandPointer.Get()) PunchScale(*hand, 0.1f);
        if (Stopped(run)) co_return;

        // The hand runs one point ahead: it reaches point j + 1 while point j waits for its dwell
        // to end before it pops in.
        for (size_t j = 0; j < n; ++j) {
            const float progress = static_cast<float>(j + 1) / static_cast<float>(n);
            // With a 0.1 s base, a curve value of 3 gives 0.3 s. The clamp turns negative values
            // into 0 and holds a point for one second at most.
            const float dwell = std::clamp(
                SpeedCurve.Evaluate(progress) * (PerRopeDuration / static_cast<float>(n)), 0.0f, 1.0f);
            float spent = 0.0f;
            // Runs at least once, so a dwell of 0 still takes a frame. A dwell of 0.05 at dt 0.02
            // takes three (0.02, 0.04, 0.06).
            while (!(spent > dwell)) {
                const float dt = GetScene().GetTime().deltaTime;
                spent += dt;
                if (SceneObject* hand = HandPointer.Get()) {
                    Transform& h = hand->GetTransform();
                    // At 60 frames a second 99 * dt is 1.65, capped to 1, so the hand lands on the
                    // next point at once; it eases only when frames are shorter than about 0.01 s.
                    if (j + 1 < n) {
                        if (SceneObject* next = points[j + 1].Get())
                            h.SetPosition(glm::mix(h.Position(), next->GetTransform().Position(),
                                                   std::min(99.0f * dt, 1.0f)));
                    } else if (SceneObject* last = points[j].Get()) {
                        h.SetPosition(last->GetTransform().Position());
                    }
                }
                co_await NextFrame{};
            }
            if (SceneObject* p = points[j].Get()) {
                p->SetActive(true);
                PunchScale(*p, 0.2f);
            }
            if (Stopped(run)) co_return;
        }
    }
    // Clearing the flag lets a later DrawHint begin again at the first line if the hint is still
    // wanted.
    co_await EndOfFrame{};
    SetHintBeingShown(false);
}

Routine LevelHinter::HideHintCo() {
    ++run_;
    if (SceneObject* hand = HandPointer.Get()) {
        // The tween goes first, or it could write over the restored scale.
        if (Tweens* tweens = GetScene().System<Tweens>()) tweens->Kill(hand->GetTransform(), false);
        // Killed mid-punch the hand would keep an odd size into the next showing.
        hand->GetTransform().SetLocalScale(handRestScale_);
    }
    StopHint = true;
    if (SceneObject* hand = HandPointer.Get()) hand->SetActive(false);
    SetHintBeingShown(false);
    for (const Ref<HintDrawer>& line : HintDrawerPerRope)
        if (HintDrawer* d = line.Get()) d->HideAllPoints();
    // PlayHints checks for a stop only after popping a point in, so one may appear after the first
    // pass; the second pass hides what showed up in between.
    co_await NextPhysicsStep{};
    for (const Ref<HintDrawer>& line : HintDrawerPerRope)
        if (HintDrawer* d = line.Get()) d->HideAllPoints();
}

void LevelHinter::SpawnNewRopeHintDrawer() {
    const std::string name = "Hint Drawer " + std::to_string(HintDrawerPerRope.size() + 1);
    SceneObject* o = GetScene().CreateObject(name);
    HintDrawer* line = o->AddComponent<HintDrawer>();
    o->SetParent(&GameObject(), true);
    o->SetSiblingIndex(0);
    line->SetUpDrawer();
}

// Listed lines win over lines merely found below this object, which PlayHints does not walk.
HintDrawer* LevelHinter::FirstReadyLine() const {
    for (const auto& d : HintDrawerPerRope)
        if (d && d->HintReady) return d.Get();
    for (HintDrawer* d : GameObject().GetComponentsInChildren<HintDrawer>(true))
        if (d->HintReady) return d;
    return nullptr;
}

}  // namespace rc
