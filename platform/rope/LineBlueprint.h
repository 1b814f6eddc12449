#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/rope/RopePath.h"

namespace rc {

/// The particles generated for one control point. Indices are local to the blueprint (and to
/// every actor built from it).
struct ParticleGroup {
    std::string name;
    int index = 0;  ///< position of the group in the blueprint's group list
    std::vector<int> particleIndices;
};

/// Shared settings and generated rest state of a rod or a rope: a path of control points turned
/// into particles. Generation samples the path as cubic Bezier spans (control point, point +
/// out-tangent, next point + in-tangent, next point) and places particles along each span:
///  - resolution: particles per world unit of path length. Every control point gets a particle;
///    each span gets round(spanLength * resolution) segments (at least one), equally spaced by
///    arc length. Resolution <= 0 gives one particle per control point. Spacing never drops
///    below 0.005 units.
///  - thickness: particle radius in world units, times each control point's thickness factor.
///    Segments between particles collide as capsules of that radius.
/// A control point that coincides with the previous one shares its particle. Generated data
/// changes only through GenerateImmediate; actors copy it when the blueprint is assigned.
class LineBlueprint {
public:
    virtual ~LineBlueprint() = default;

    /// Particles per world unit of path length (see the class comment).
    void SetResolution(float resolution) { resolution_ = resolution; }
    float GetResolution() const { return resolution_; }
    /// Particle radius in world units.
    void SetThickness(float thickness) { thickness_ = thickness; }
    float GetThickness() const { return thickness_; }

    /// The path of control points.
    RopePath& Path() { return path_; }
    const RopePath& Path() const { return path_; }

    /// Generate particles from the committed path now; complete when it returns.
    void GenerateImmediate();
    /// Number of generations so far (changes whenever the generated data changes).
    uint64_t Version() const { return version_; }

    /// True for rod blueprints (particles plus segment orientations).
    virtual bool IsRod() const = 0;
    /// Rods only: rest shape is the drawn shape (else straight and untwisted); read when the
    /// blueprint is assigned to an actor.
    virtual bool KeepsInitialShape() const { return false; }

    int ParticleCount() const { return static_cast<int>(positions_.size()); }
    int SegmentCount() const { return static_cast<int>(restLengths_.size()); }
    /// Rest positions in the actor's local space.
    const std::vector<glm::vec3>& RestPositions() const { return positions_; }
    const std::vector<float>& Masses() const { return masses_; }
    const std::vector<float>& Radii() const { return radii_; }
    const std::vector<uint32_t>& Filters() const { return filters_; }
    const std::vector<glm::vec4>& Colours() const { return colours_; }
    /// Distance of each particle from the first, along the rest polyline.
    const std::vector<float>& ArcLengths() const { return arcLengths_; }
    /// Rest length of segment k (particles k and k + 1).
    const std::vector<float>& RestLengths() const { return restLengths_; }
    /// Rest orientation of segment k (its local z axis points from particle k to k + 1).
    const std::vector<glm::quat>& RestOrientations() const { return orientations_; }
    /// Darboux quaternion between segments k and k + 1 in the generated shape.
    const std::vector<glm::quat>& RestDarboux() const { return darboux_; }
    /// Rotational mass of segment k.
    const std::vector<float>& RotationalMasses() const { return rotMasses_; }
    /// Groups, one per committed control point, in path order.
    const std::vector<ParticleGroup>& Groups() const { return groups_; }
    /// Length of the rest polyline.
    float RestLength() const { return restLength_; }

private:
    void BuildOrientations();

    float resolution_ = 0.0f;
    float thickness_ = 0.05f;
    RopePath path_;
    uint64_t version_ = 0;

    std::vector<glm::vec3> positions_;
    std::vector<float> masses_;
    std::vector<float> particleRotMasses_;
    std::vector<float> radii_;
    std::vector<uint32_t> filters_;
    std::vector<glm::vec4> colours_;
    std::vector<float> arcLengths_;
    std::vector<float> restLengths_;
    std::vector<glm::quat> orientations_;
    std::vector<glm::quat> darboux_;
    std::vector<float> rotMasses_;
    std::vector<ParticleGroup> groups_;
    float restLength_ = 0.0f;
};

}  // namespace rc
