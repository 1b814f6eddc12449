/*
 * Exercises the feedback that swaps a renderer's material for one picked from the scene palette or
 * from its own list. A FeedbackSequence on the same object triggers it, and the result is read
 * back from the renderer. Instant switches can be read straight after a play, while blends need
 * frames to advance and are read from the drawn material. The position is kept in _currentIndex
 * between plays, so the expected picks depend on the plays before them.
 */
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "game/effects/OrvFeedbackColorManagerMaterialChange.h"
#include "platform/feedback/FeedbackSequence.h"
#include "platform/render/MeshRenderer.h"

namespace rc::test {
namespace {

using ChangeMethods = OrvFeedbackColorManagerMaterialChange::Methods;

class MaterialChange : public ::testing::Test, public EffectsFixture {
protected:
    // The target is set before Initialization runs. The object's name matters, since the expected
    // log lines contain it.
    MaterialChange() {
        SceneObject* o = GetScene().CreateObject("Swapper");
        renderer = o->AddComponent<MeshRenderer>();
        sequence = o->AddComponent<FeedbackSequence>();
        feedback = o->AddComponent<OrvFeedbackColorManagerMaterialChange>();
        feedback->TargetRenderer = renderer;
        sequence->Initialization();
    }
    // Index in the palette of the material the renderer now shows.
    int Shown() {
        // Materials are matched by pointer, not by colour. One that is not in the palette gives
        // the list's size, 3 for the default palette.
        const auto& list = palette->MaterialsList;
        return int(std::find(list.begin(), list.end(), renderer->GetSharedMaterial()) - list.begin());
    }
    std::vector<int> Plays(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            sequence->PlayFeedbacks({0, 0, 0});
            out.push_back(Shown());
        }
        return out;
    }
    MeshRenderer* renderer = nullptr;
    FeedbackSequence* sequence = nullptr;
    OrvFeedbackColorManagerMaterialChange* feedback = nullptr;
};

TEST_F(MaterialChange, PicksByMethodFromThePalettesOwnList) {
    feedback->Method = ChangeMethods::Sequential;
    EXPECT_EQ(Plays(4), (std::vector<int>{1, 2, 0, 1}));
    feedback->Method = ChangeMethods::Single;
    EXPECT_EQ(Plays(3), (std::vector<int>{0, 0, 0}));
    feedback->Method = ChangeMethods::Random;
    const std::vector<int> random = Plays(30);
    EXPECT_EQ(std::adjacent_find(random.begin(), random.end()), random.end())
        << "never the same twice in a row";
    // The palette's list itself is picked from: a material added to it comes up too.
    palette->MaterialsList.push_back(std::make_shared<const Material>("Added", ShaderKind::Lit));
    // Both lists grow together because an id indexes both.
    palette->ColorsList.push_back(glm::vec4(1.0f));
    feedback->Method = ChangeMethods::Sequential;
    feedback->_currentIndex = 2;
    EXPECT_EQ(Plays(2), (std::vector<int>{3, 0}));
    // Acting is not tied to the Active flag.
    feedback->Active = false;
    // The previous play ended on 0, so a play that did nothing would show 0 here instead of 1.
    EXPECT_EQ(Plays(1), (std::vector<int>{1}));
}

TEST_F(MaterialChange, InitialisationStartsFromTheInitialIndexAndBadListsAreLogged) {
    feedback->InitialIndex = 1;
    // InitialIndex takes effect through Initialization, which the fixture already ran with the
    // default, so it is run again. The next pick is then 1 + 1 = 2.
    sequence->Initialization();
    EXPECT_EQ(Plays(1), (std::vector<int>{2}));
    feedback->customColorSet = true;  // its own list from now on: empty
    const auto before = renderer->GetSharedMaterial();
    Plays(1);
    EXPECT_EQ(renderer->GetSharedMaterial(), before);
    EXPECT_EQ(LogCount("[MaterialSwapper on Swapper] The Materials array is empty."), 1);
    // The list is no longer empty but its entries are null, which takes the other error path. Both
    // paths leave the renderer's material as it was.
    feedback->Materials = {nullptr, nullptr};
    feedback->Method = ChangeMethods::Single;
    Plays(1);
    EXPECT_EQ(renderer->GetSharedMaterial(), before);
    EXPECT_EQ(LogCount("[MaterialSwapper on Swapper] Attempting to switch to a null material."), 1);
}

TEST_F(MaterialChange, BlendsOverItsDurationAndAStopEndsOnlyTheLatestBlend) {
    EXPECT_EQ(feedback->FeedbackDuration(), 0.0f) << "an instant switch takes no time";
    feedback->SetFeedbackDuration(5.0f);
    EXPECT_EQ(feedback->TransitionDuration, 1.0f) << "kept only while blending";
    feedback->InterpolateTransition = true;
    feedback->SetFeedbackDuration(0.5f);
    EXPECT_EQ(feedback->FeedbackDuration(), 0.5f);
    feedback->Method = ChangeMethods::Single;                // towards red, the palette's first
    renderer->SetSharedMaterial(palette->MaterialsList[2]);  // from blue

    sequence->PlayFeedbacks({0, 0, 0});
    // Two frames are 0.0625 s, an eighth of the blend. Blue has no red and the target has full
    // red, so the red channel shows the progress.
    Step(2);
    const glm::vec4 partway = renderer->DrawnMaterial().Color();
    EXPECT_GT(partway.r, 0.05f);
    EXPECT_LT(partway.r, 0.95f) << "blending, not switched";
    // A second play during the blend starts a second one; a stop ends only that one.
    feedback->Method = ChangeMethods::Sequential;
    feedback->_currentIndex = 0;  // the next pick is green
    sequence->PlayFeedbacks({0, 0, 0});
    sequence->StopFeedbacks();
    // IsBlending answers for the latest blend: it is false here although the first one is still
    // running.
    EXPECT_FALSE(feedback->IsBlending());
    // About 0.44 s of the first blend remain, so 0.6 s outlasts it. Ending on red and not green
    // shows that the stopped blend no longer writes to the renderer.
    StepUntil(Now(), 0.6);
    EXPECT_EQ(renderer->DrawnMaterial().Color(), palette->ColorsList[0]) << "the first blend ran to its end";
}

}  // namespace
}  // namespace rc::test
