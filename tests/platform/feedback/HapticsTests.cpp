/*
 * Checks how haptic pulses travel from Haptics to its current backend, and when they are dropped:
 * while switched off, after the backend is replaced, or when a pulse refuses gamepads and the
 * backend is one. A recorder and a counting fake stand in for devices. The real gamepad backend is
 * run without relying on a controller, and its rumble shapes are checked for every type in the
 * range.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/feedback/GamepadHapticsBackend.h"
#include "platform/feedback/Haptics.h"
#include "platform/feedback/RecordingHapticsBackend.h"

using rc::HapticType;

namespace {

TEST(HapticsTest, SwitchOffDropsPulsesAndRecorderKeepsOrder) {
    // Shared, so the test can still read the pulses after handing the backend over.
    auto rec = std::make_shared<rc::RecordingHapticsBackend>();
    rc::Haptics h(rec);
    EXPECT_TRUE(h.IsEnabled());
    h.Play(HapticType::Success);
    h.Play(HapticType::Failure);
    h.SetEnabled(false);
    // Pulses sent while off are lost, not saved up: switching on again does not replay these two.
    h.Play(HapticType::Selection);
    h.Play(HapticType::HeavyImpact);
    h.SetEnabled(true);
    h.Play(HapticType::HeavyImpact);
    h.Play(HapticType::Success);

    EXPECT_EQ(rec->Pulses(), (std::vector<HapticType>{HapticType::Success, HapticType::Failure,
                                                      HapticType::HeavyImpact, HapticType::Success}));
    EXPECT_EQ(rec->Count(HapticType::Success), 2);
    EXPECT_EQ(rec->Count(HapticType::Selection), 0);

    h.SetBackend(nullptr);  // falls back to the null backend
    h.Play(HapticType::Selection);
    // Still the 4 pulses from before, so the replaced recorder is no longer reached.
    EXPECT_EQ(rec->Pulses().size(), 4u);
}

// Calls itself a gamepad and counts the pulses that get through to it.
class FakeGamepad final : public rc::HapticsBackend {
public:
    void Pulse(HapticType) override { ++pulses; }
    bool IsGamepad() const override { return true; }
    int pulses = 0;
};

TEST(HapticsTest, PulsesThatRefuseGamepadRumbleSkipGamepadBackends) {
    auto pad = std::make_shared<FakeGamepad>();
    rc::Haptics h(pad);
    // Dropped because the backend is a gamepad, which leaves a count of 1 after the next pulse.
    // The recorder below is not one and gets the same kind of pulse.
    h.Play(HapticType::Selection, /*allowGamepad=*/false);
    h.Play(HapticType::Success);
    EXPECT_EQ(pad->pulses, 1);

    auto rec = std::make_shared<rc::RecordingHapticsBackend>();
    h.SetBackend(rec);
    h.Play(HapticType::Selection, /*allowGamepad=*/false);
    EXPECT_EQ(rec->Pulses(), std::vector<HapticType>{HapticType::Selection});
}

TEST(HapticsTest, GamepadBackendWithoutControllerDoesNothing) {
    rc::Log log(rc::Log::kEchoNothing);
    {
        rc::GamepadHapticsBackend pad(log);  // controllers not initialised: warns once, never crashes
        pad.Pulse(HapticType::Success);
        pad.Pulse(HapticType::Failure);
        EXPECT_FALSE(pad.HasController());
    }
    // Where the subsystem cannot start, this part is skipped. It expects nothing beyond returning,
    // as a controller may or may not be attached.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        rc::GamepadHapticsBackend pad(log);
        pad.Pulse(HapticType::HeavyImpact);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Counts on the types being numbered from 0 without gaps and RigidImpact being the last. A
    // type added after it would go untested.
    for (int t = 0; t <= static_cast<int>(HapticType::RigidImpact); ++t) {
        const auto s = rc::GamepadHapticsBackend::ShapeOf(static_cast<HapticType>(t));
        // One motor is enough, but a shape with both at zero would not be felt.
        EXPECT_GT(s.low + s.high, 0) << rc::HapticTypeName(static_cast<HapticType>(t));
        EXPECT_GT(s.ms, 0u);
        EXPECT_LE(s.ms, 250u) << "pulses are short";
    }
}

}  // namespace
