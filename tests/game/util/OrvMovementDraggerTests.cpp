/*
 * Drags a crate with a scripted pointer and checks that it follows only when it was grabbed
 * itself. DragKit installs PointerFeed as the input backend; Drag and Release queue pointer
 * changes and run as many frames as they queued, since each poll takes one change. World points
 * are turned into pixels through the kit's camera, so expected positions can be compared on
 * screen.
 */
#include <gtest/gtest.h>

#include <deque>
#include "game/util/OrvMovementDragger.h"
#include "platform/physics/BoxCollider.h"

#include "tests/game/util/SmallBehaviourKit.h"

namespace rc::test {
namespace {

/// One pointer change a frame: a press, a move while held, or the release.
class PointerFeed : public InputBackend {
public:
    enum class Kind { Press, Move, Release };
    struct Change {
        Kind kind;
        glm::vec2 position;
    };
    std::deque<Change> queue;

    void Poll(InputFrame& f, const InputFrame&, double) override {
        // With nothing queued the frame is left as it came in, so a held button stays held.
        if (queue.empty()) return;
        const Change c = queue.front();
        queue.pop_front();
        f.mousePosition = c.position;
        if (c.kind == Kind::Press) f.mouseDown[0] = f.mouseHeld[0] = true;
        if (c.kind == Kind::Release) {
            // The up flag is copied from the held flag before that is cleared; the other way
            // round, no release would ever be reported.
            f.mouseUp[0] = f.mouseHeld[0];
            f.mouseHeld[0] = false;
        }
    }
};
using Kind = PointerFeed::Kind;

struct DragKit : SmallBehaviourKit {
    PointerFeed* input = nullptr;
    SceneObject* crate = Object("Crate", {1, 3, 0});
    OrvMovementDragger* dragger = crate->AddComponent<OrvMovementDragger>();

    DragKit() {
        auto in = std::make_unique<PointerFeed>();
        // The plain pointer is taken before ownership moves to the engine; it is what lets the kit
        // keep feeding the queue.
        input = in.get();
        engine.GetInput().SetBackend(std::move(in));
        crate->AddComponent<BoxCollider>()->Size = glm::vec3(1);
        Frames(1);
    }
    glm::vec2 ScreenOf(glm::vec3 world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }
    /// Press at a world point, move the pointer by a pixel offset (frame by frame), then release.
    void Drag(glm::vec3 grab, glm::vec2 by) {
        const glm::vec2 at = ScreenOf(grab);
        input->queue.push_back({Kind::Press, at});
        // The moves stand at a quarter, half, three quarters and all of the offset. Together with
        // the press they fill the five frames run below.
        for (int i = 1; i <= 4; ++i) input->queue.push_back({Kind::Move, at + by * (float(i) / 4.0f)});
        Frames(5);
    }
    void Release() {
        // The pointer jumps to (0, 0) as it lets go, so a crate that still followed during the
        // release frame would be flung away.
        input->queue.push_back({Kind::Release, glm::vec2(0)});
        Frames(1);
    }
};

TEST(OrvMovementDragger, KeepsTheGrabbedPointUnderThePointerAtItsDepth) {
    DragKit k;
    // Grabbing off the centre matters: a crate that snapped its centre to the pointer would miss
    // the expected position.
    const glm::vec3 grab(1.3f, 3.2f, -0.5f);  // on the crate's front face, off its centre
    const glm::vec2 by(-120, 80);
    k.Drag(grab, by);
    EXPECT_TRUE(k.dragger->Dragging());
    const glm::vec3 p = k.crate->GetTransform().Position();
    EXPECT_NEAR(p.z, 0.0f, 1e-4f) << "same depth";
    const glm::vec2 expected = k.ScreenOf(glm::vec3(1, 3, 0)) + by;
    EXPECT_NEAR(k.ScreenOf(p).x, expected.x, 0.05f);
    EXPECT_NEAR(k.ScreenOf(p).y, expected.y, 0.05f);

    k.Release();
    EXPECT_FALSE(k.dragger->Dragging());
    k.input->queue.push_back({Kind::Move, k.ScreenOf(p) + glm::vec2(200, 0)});  // the pointer moves on alone
    k.Frames(2);
    // p was taken before the release, so this also covers the pointer's jump during the release
    // frame.
    EXPECT_EQ(k.crate->GetTransform().Position(), p) << "a released crate stays";
}

TEST(OrvMovementDragger, MissesLeaveItAndTheGroundPlaneModeDropsItToHeightZero) {
    DragKit k;
    SceneObject* other = k.Object("Other", {3, 3, 0});
    other->AddComponent<BoxCollider>()->Size = glm::vec3(1);
    for (glm::vec3 miss : {glm::vec3(3, 3, -0.5f), glm::vec3(-3, 0, 0)}) {  // on another collider, on nothing
        k.Drag(miss, {50, 50});
        EXPECT_FALSE(k.dragger->Dragging());
        EXPECT_EQ(k.crate->GetTransform().Position(), glm::vec3(1, 3, 0));
        // Ends this press, so that the next drag begins with the button up.
        k.Release();
    }

    // In this mode the height is set outright: the crate starts at y = 3 and lands on exactly 0,
    // although the pointer only moves sideways.
    k.dragger->ZAxis = true;
    k.Drag({1, 3, -0.5f}, {60, 0});
    const glm::vec3 p = k.crate->GetTransform().Position();
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_GT(p.x, 1.5f) << "still follows the pointer sideways";
}

}  // namespace
}  // namespace rc::test
