#include <gtest/gtest.h>

#include "platform/scene/TypeBuilder.h"
#include "platform/ui/PointerClickHandler.h"
#include "tests/platform/ui/UiTestKit.h"

namespace rc::test {

class ClickRecorder : public Component, public PointerClickHandler {
    RC_COMPONENT(ClickRecorder)
public:
    std::vector<int> buttons;
    void OnPointerClick(const PointerEventData& d) override { buttons.push_back(d.button); }
};
RC_REGISTER(ClickRecorder, "TestClickRecorder") {}
RC_REGISTER(PointerProbe, "TestPointerProbe") {}

namespace {

struct Buttons : UiTestKit {
    SceneObject* back = Element("Back", {540, 960}, {400, 400});
    SceneObject* front = Element("Front", {540, 960}, {200, 200});
    SceneObject* icon = Element("Icon", {100, 100}, {80, 80}, front);  // an image on the button, no handler
    ClickRecorder* backClicks = back->AddComponent<ClickRecorder>();
    ClickRecorder* frontClicks = front->AddComponent<ClickRecorder>();
    PointerProbe* probe = Scene().CreateObject("Gameplay")->AddComponent<PointerProbe>();
};

TEST(UiPointer, ClickGoesToTheTopmostHandler) {
    Buttons k;
    k.Click(k.Screen({540 + 60, 960}));
    EXPECT_EQ(k.frontClicks->buttons, std::vector<int>{0});
    EXPECT_TRUE(k.backClicks->buttons.empty());

    k.Click(k.Screen({540 + 150, 960}));  // only the back button there
    EXPECT_EQ(k.backClicks->buttons, std::vector<int>{0});

    k.Click(k.Screen({540, 960}));  // on the icon: the click bubbles up to its button
    EXPECT_EQ(k.frontClicks->buttons.size(), 2u);

    k.Click(k.Screen({540, 960}), 1);  // the secondary button is routed too, marked as such
    EXPECT_EQ(k.frontClicks->buttons.back(), 1);
}

TEST(UiPointer, AClickNeedsPressAndReleaseOnTheSameElement) {
    Buttons k;
    k.Press(k.Screen({540, 960}));
    k.Release(k.Screen({540 + 150, 960}));  // released on the back button
    k.Frames(2);
    EXPECT_TRUE(k.frontClicks->buttons.empty());
    EXPECT_TRUE(k.backClicks->buttons.empty());

    k.Press(k.Screen({540 + 150, 960}));
    k.Release(k.Screen({900, 300}));  // released over nothing
    k.Frames(2);
    EXPECT_TRUE(k.backClicks->buttons.empty());
}

TEST(UiPointer, APressOverTheUiNeverReachesGameplay) {
    Buttons k;
    k.Frame();
    k.Press(k.Screen({540, 960}));
    k.Frames(4);  // held over the button
    EXPECT_TRUE(k.ui->PointerCaptured());
    k.Release(k.Screen({540, 960}));
    k.Frame();
    EXPECT_FALSE(k.ui->PointerCaptured());
    EXPECT_EQ(k.frontClicks->buttons.size(), 1u);
    EXPECT_EQ(k.probe->downs + k.probe->helds + k.probe->ups, 0) << "gameplay saw the button press";

    // A press away from the UI is the game's, press to release.
    k.Press(k.Screen({900, 300}));
    k.Frames(3);
    k.Release(k.Screen({900, 300}));
    k.Frame();
    EXPECT_EQ(k.probe->downs, 1);
    EXPECT_EQ(k.probe->helds, 3);
    EXPECT_EQ(k.probe->ups, 1);

    // The UI keeps working after a consumed press: the next click lands as well.
    k.Click(k.Screen({540, 960}));
    EXPECT_EQ(k.frontClicks->buttons.size(), 2u);
    EXPECT_EQ(k.probe->downs, 1);
}

TEST(UiPointer, APanelBackdropTakesThePressWithoutAHandler) {
    Buttons k;
    SceneObject* backdrop = k.Element("Backdrop", {540, 960}, {1080, 1920});
    k.Click(k.Screen({100, 100}));
    EXPECT_EQ(k.probe->downs + k.probe->ups, 0);
    EXPECT_TRUE(k.frontClicks->buttons.empty()) << "the backdrop lies over the buttons";
    backdrop->SetActive(false);
    k.Click(k.Screen({100, 100}));
    EXPECT_EQ(k.probe->downs, 1);
}

}  // namespace
}  // namespace rc::test
