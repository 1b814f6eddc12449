#pragma once
#include <span>

#include "platform/render/MeshData.h"

namespace rc {

/// Dimensions of a cup: an open-top hollow cylinder with a wall, a rounded rim and a floor. Base at y = 0.
struct CupShape {
    float outerRadius = 0.5f;
    float height = 1.0f;  ///< base to the top of the rim
    float wall = 0.06f;
    float bottom = 0.08f;  ///< floor thickness
    int segments = 32;
    int rimSteps = 4;  ///< pieces of the half-round rim's profile
};

/// Dimensions of a funnel: a truncated cone shell open at both ends. Bottom opening at y = 0.
struct FunnelShape {
    float topRadius = 0.8f;
    float bottomRadius = 0.2f;
    float height = 1.0f;
    float wall = 0.05f;
    int segments = 48;
};

/// One point of a profile revolved around the y axis: position (radius, y) and its normal (radial, y).
struct LatheProfilePoint {
    glm::vec2 position;
    glm::vec2 normal;
};

/// Procedural meshes. All are closed solids except the quad; y is up; sizes follow the usual engine defaults.
class MeshFactory {
public:
    /// UV sphere centred at the origin.
    static MeshData Sphere(float radius = 0.5f, int segments = 32, int rings = 16);
    /// Axis-aligned box centred at the origin, one flat face of 4 vertices per side.
    static MeshData Box(glm::vec3 size = glm::vec3(1.0f));
    /// Cylinder along y centred at the origin, with flat caps.
    static MeshData Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 32);
    /// Capsule along y centred at the origin; height is the total length, caps included.
    static MeshData Capsule(float radius = 0.5f, float height = 2.0f, int segments = 32, int capRings = 8);
    /// Hollow cup with a floor and a rounded rim.
    static MeshData Cup(const CupShape& shape = {});
    /// Funnel shell with thickness.
    static MeshData Funnel(const FunnelShape& shape = {});
    /// Unit quad in the xy plane facing -z (towards a camera at -z looking along +z); uvs 0..1, v up.
    static MeshData Quad(glm::vec2 size = glm::vec2(1.0f));
    /// Revolve a profile around the y axis. Two consecutive equal positions make a hard edge; points on
    /// the axis become poles; closedLoop joins the last point back to the first.
    static MeshData Lathe(std::span<const LatheProfilePoint> profile, int segments, bool closedLoop);
};

}  // namespace rc
