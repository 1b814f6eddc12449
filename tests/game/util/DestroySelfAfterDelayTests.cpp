/*
 * Checks that an object with DestroySelfAfterDelay goes away, children included, once its delay
 * has passed in scaled game time.
 */
#include <gtest/gtest.h>

#include "game/util/DestroySelfAfterDelay.h"
#include "tests/game/util/SmallBehaviourKit.h"

namespace rc::test {
namespace {

TEST(DestroySelfAfterDelay, DestroysItsObjectAfterTheDelayInGameTime) {
    struct Case {
        float timeScale;
        float delay;  // < 0: the default
        // The delay divided by the time scale: the default of 2 s takes 1 s at double speed, and
        // 0.5 s takes 1 s at half speed.
        double realSeconds;
    } cases[] = {{1, -1, 2.0}, {2, -1, 1.0}, {1, 0.5f, 0.5}, {0.5f, 0.5f, 1.0}};
    constexpr float kDt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SmallBehaviourKit k;
        k.scene.GetTime().timeScale = c.timeScale;
        SceneObject* o = k.Object("Puff", {0, 0, 0});
        k.Object("Child", {0, 0, 0}, o);
        auto* d = o->AddComponent<DestroySelfAfterDelay>();
        if (c.delay >= 0) d->DelayTillDestroy = c.delay;
        const size_t objects = k.scene.ObjectCount();
        // Looks three frames before the due time and two after it: for 2 s, that is frames 117 and
        // 122.
        k.Frames(static_cast<int>(std::lround(c.realSeconds / kDt)) - 3, kDt);
        EXPECT_FALSE(o->IsDestroyed()) << "scale " << c.timeScale << " delay " << c.delay;
        k.Frames(5, kDt);
        // Two fewer: the object and its child. The count is used because o may no longer exist.
        EXPECT_EQ(k.scene.ObjectCount(), objects - 2) << "scale " << c.timeScale << " delay " << c.delay;
    }
}

}  // namespace
}  // namespace rc::test
