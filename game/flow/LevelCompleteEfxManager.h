#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;

/// A level's celebration: effect objects (confetti bursts) hidden until the round is won, then
/// each popped after its own random delay of up to a second, at a slightly jittered spot, with
/// the confetti sound and a heavy haptic pulse.
class LevelCompleteEfxManager : public Component {
    RC_COMPONENT(LevelCompleteEfxManager)
public:
    std::vector<Ref<SceneObject>> EfxGOs;
    Ref<RefGOManager> RGOM;

    /// Store the hub and hide every effect.
    void Init(RefGOManager* rgom);
    /// Pop every effect, each on its own timed routine.
    void PlayAllEfxs();
    /// Hide every effect.
    void StopAllEfxs();

private:
    Routine PlayEfx(Ref<SceneObject> efxGO);
};

}  // namespace rc
