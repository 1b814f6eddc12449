// The tests' entry point: every test may load game data, so all component types are
// registered before any test runs.
#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "platform/app/PlatformTypes.h"

int main(int argc, char** argv) {
    rc::RegisterPlatformTypes();
    rc::RegisterGameTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
