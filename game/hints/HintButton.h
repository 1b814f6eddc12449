#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class LevelHinter;
class RefGOManager;

/// Binds the HUD's hint button to the hint of the level being played: a press of the button
/// shows it, the next press hides it, and so does a press anywhere on the playfield (that press
/// still reaches the game and may start the player's stroke). Each round's level brings its own
/// hinter, which starts hidden.
class HintButton : public Component {
    RC_COMPONENT(HintButton)
public:
    Ref<RefGOManager> RGOM;

    /// The hinter of the level being played, or nullptr.
    LevelHinter* CurrentHinter() const;
    /// Show the current level's hint.
    void ShowHint();
    /// Hide the current level's hint.
    void HideHint();
    /// Show the hint when it is hidden, else hide it (the button's click).
    void ToggleHint();

    void Update() override;
};

}  // namespace rc
