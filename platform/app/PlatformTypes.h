#pragma once

namespace rc {

/// Registers every engine-layer component type, so that data can name them. The engine calls
/// it when it is made; calling it again does nothing.
void RegisterPlatformTypes();

}  // namespace rc
