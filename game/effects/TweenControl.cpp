/*
 * Turns a stored mode into the one matching call on the tween component. The animation and path
 * feedbacks both go through here, so a mode means the same for either, and no state is kept
 * between calls.
 */
#include "game/effects/TweenControl.h"

#include "platform/tween/TweenComponent.h"

namespace rc {

void ApplyTweenControl(TweenComponent& target, TweenControlMode mode) {
    // Leaving out a default label lets compilers warn when a new mode has no case.
    switch (mode) {
        case TweenControlMode::Play:
            target.Play();
            return;
        case TweenControlMode::PlayBackwards:
            target.PlayBackwards();
            return;
        case TweenControlMode::PlayForward:
            target.PlayForward();
            return;
        case TweenControlMode::Pause:
            target.Pause();
            return;
        case TweenControlMode::TogglePause:
            target.TogglePause();
            return;
        case TweenControlMode::Rewind:
            target.Rewind();
            return;
        case TweenControlMode::Restart:
            target.Restart();
            return;
        case TweenControlMode::Complete:
            target.Complete();
            return;
        case TweenControlMode::Kill:
            target.Kill();
            return;
    }
}

}  // namespace rc
