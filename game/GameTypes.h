#pragma once

namespace rc {

/// Registers every game component type, so that levels and templates can name them. Whatever
/// loads game data calls it first (the game, the level tool, the test and bench set-ups);
/// calling it again does nothing.
void RegisterGameTypes();

}  // namespace rc
