#pragma once

namespace rc {

/// Bounds on placements and sizes in data. Far beyond any real level, and small enough that the
/// physics and the rope's grids stay exact: a data file beyond them is refused when loaded.
struct DataLimits {
    /// Largest coordinate of a position, a collider's centre or a mesh vertex (world units).
    static constexpr float WorldExtent = 1000.0f;
    /// Largest scale factor or size, also as the product of scales down an object tree.
    static constexpr float MaxScale = 1000.0f;
    /// Deepest object tree (root = 1), counting the objects that templates bring along.
    static constexpr int MaxObjectDepth = 64;
};

}  // namespace rc
