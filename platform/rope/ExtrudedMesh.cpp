/*
 * Turns a chain of points with radii into the triangles of a tube. The first Build copies an
 * actor's particles out of the world into member arrays and hands those to the second, which fills
 * in missing inputs and cuts the chain at torn segments. Each piece then goes through ChooseRings,
 * which thins out its points, and BuildPiece, which sweeps the cross-section along them and closes
 * the ends with AddCap. All pieces append to the same vertex and index arrays, so indices are
 * offset by the vertices already there.
 */
#include "platform/rope/ExtrudedMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/rope/RopeWorld.h"

namespace rc {
namespace {

// Expects a unit tangent. A tangent of (1, 0, 0) gives (0, 0, 1); one nearly parallel to z leaves
// almost nothing after the projection, so the y axis takes over before normalize could divide by
// zero.
glm::vec3 SeamPerpendicular(const glm::vec3& t) {
    // Prefer the world z axis (the game's view axis) so that seams sit at the back.
    glm::vec3 n = glm::vec3(0, 0, 1) - t * t.z;
    if (glm::dot(n, n) < 1e-6f) n = glm::vec3(0, 1, 0) - t * t.y;
    return glm::normalize(n);
}

}  // namespace

// Leaves points_, radii_, arc_ and torn_ alone: Build calls this while its spans may still view
// them.
void ExtrudedMesh::Clear() {
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    indices_.clear();
    ++version_;
}

void ExtrudedMesh::Build(const RopeWorld& world, ActorId actor) {
    const auto idx = world.GetSolverIndices(actor);
    const auto pos = world.GetPositions();
    const auto rad = world.GetRadii();
    const auto arc = world.GetRestArcLengths(actor);
    points_.clear();
    radii_.clear();
    torn_.clear();
    for (size_t k = 0; k < idx.size(); ++k) {
        points_.emplace_back(pos[idx[k]]);
        radii_.push_back(rad[idx[k]]);
        // n particles have n - 1 segments, so the last particle adds no flag.
        if (k + 1 < idx.size()) torn_.push_back(world.IsSegmentTorn(actor, static_cast<int>(k)) ? 1 : 0);
    }
    arc_.assign(arc.begin(), arc.end());
    Build(points_, radii_, arc_, torn_);
}

void ExtrudedMesh::Build(std::span<const glm::vec3> points, std::span<const float> radii,
                         std::span<const float> arc, std::span<const uint8_t> torn) {
    // Clearing before the checks means that input too short to draw leaves an empty mesh and a new
    // version, not the old tube.
    Clear();
    const int n = static_cast<int>(points.size());
    if (n < 2 || !section_ || section_->Count() < 2) return;
    // The world overload passes the member arrays themselves. A vector must not be assigned from
    // its own range, so equal data pointers skip the copy.
    if (points.data() != points_.data()) points_.assign(points.begin(), points.end());
    if (radii.data() != radii_.data()) radii_.assign(radii.begin(), radii.end());
    // Missing radii repeat the last one given, surplus ones are cut off.
    radii_.resize(n, radii_.empty() ? 0.05f : radii_.back());
    if (arc.size() == static_cast<size_t>(n)) {
        if (arc.data() != arc_.data()) arc_.assign(arc.begin(), arc.end());
    } else {
        // Without one arc value per point, distances along the current polyline stand in for rest
        // lengths.
        arc_.assign(1, 0.0f);
        for (int k = 1; k < n; ++k) arc_.push_back(arc_.back() + glm::length(points_[k] - points_[k - 1]));
    }
    if (torn.data() != torn_.data()) torn_.assign(torn.begin(), torn.end());
    torn_.resize(n - 1, 0);
    // When all points coincide the length is 0; dividing by 1 instead keeps v finite.
    const float total = arc_.back() > 0.0f ? arc_.back() : 1.0f;
    int first = 0;
    // With 5 points and segment 1 torn, the pieces are 0..1 and 2..4. A tear at either end leaves
    // a single point, which BuildPiece drops. The total spans the whole line, so v does not
    // restart at a tear.
    for (int k = 0; k < n - 1; ++k) {
        if (!torn_[k]) continue;
        BuildPiece(first, k, total);
        first = k + 1;
    }
    BuildPiece(first, n - 1, total);
}

// Rings between first and last that a straight, evenly stretched run of constant thickness passes through
// (within a tenth of the tube's radius) add triangles and nothing else: position, radius and v in between
// follow the run's ends. Rings are kept where it bends, thickens or stretches unevenly.
void ExtrudedMesh::ChooseRings(int first, int last) {
    rings_.assign(1, first);
    const auto fits = [&](int a, int j) {
        const float span = arc_[j] - arc_[a];
        // Without rest length there is no fraction to interpolate by, so the run is refused and a
        // ring kept.
        if (span <= 1e-9f) return false;
        const float tol = 0.1f * std::min(radii_[a], radii_[j]) * std::abs(thicknessScale_);
        for (int k = a + 1; k < j; ++k) {
            // The fraction comes from rest length, which is what exposes uneven stretch: points at
            // x = 0, 1, 3 with arc 0, 1, 2 put the middle one at 1.5, off by 0.5, even though the
            // line is straight.
            const float t = (arc_[k] - arc_[a]) / span;
            const glm::vec3 along = points_[a] + (points_[j] - points_[a]) * t;
            const float r = (radii_[a] + (radii_[j] - radii_[a]) * t) * std::abs(thicknessScale_);
            if (glm::length(points_[k] - along) > tol ||
                std::abs(radii_[k] * std::abs(thicknessScale_) - r) > tol)
                return false;
        }
        return true;
    };
    int anchor = first;
    // Greedy: the run grows from the anchor until it no longer fits, and the last end that did
    // becomes the next anchor. It starts two points on because neighbours have nothing between
    // them. For points 0..4 with a sharp bend at 2, j = 3 fails and the rings are 0, 2, 4.
    for (int j = first + 2; j <= last; ++j) {
        if (fits(anchor, j)) continue;
        anchor = j - 1;
        rings_.push_back(anchor);
    }
    if (last > first) rings_.push_back(last);
}

void ExtrudedMesh::BuildPiece(int first, int last, float totalArc) {
    if (last <= first) return;
    ChooseRings(first, last);
    const int kept = static_cast<int>(rings_.size());
    const std::vector<glm::vec2>& sp = section_->Points();
    const std::vector<glm::vec2>& sn = section_->Normals();
    const int s = section_->Count();
    const int ring = s + 1;  // the seam vertex is repeated for texture wrap
    const uint32_t base = static_cast<uint32_t>(positions_.size());
    glm::vec3 tangent(1, 0, 0), normal(0), firstTangent(0), prevTangent(0);
    for (int i = 0; i < kept; ++i) {
        const int k = rings_[i];
        // The direction spans both kept neighbours, clamped to one side at the ends. If they
        // coincide, the previous ring's tangent stays in use.
        const glm::vec3 ahead =
            points_[rings_[std::min(i + 1, kept - 1)]] - points_[rings_[std::max(i - 1, 0)]];
        if (glm::dot(ahead, ahead) > 1e-12f) tangent = glm::normalize(ahead);
        if (k == first) {
            normal = SeamPerpendicular(tangent);
        } else {
            // Parallel transport: remove the normal's component along the new tangent.
            normal -= tangent * glm::dot(normal, tangent);
            // A turn of about 90 degrees can leave the old normal along the new tangent; the seam
            // then starts afresh.
            normal = glm::dot(normal, normal) > 1e-10f ? glm::normalize(normal) : SeamPerpendicular(tangent);
        }
        if (k == first) firstTangent = tangent;
        prevTangent = tangent;
        const glm::vec3 binormal = glm::cross(tangent, normal);
        const float r = radii_[k] * thicknessScale_;
        const float v = arc_[k] / totalArc * textureScale_.y;
        // The extra step j = s repeats point 0 with u at its full value; sharing the first vertex
        // would squeeze the whole texture backwards into the last face.
        for (int j = 0; j <= s; ++j) {
            const glm::vec2 p = sp[j % s], q = sn[j % s];
            positions_.push_back(points_[k] + (normal * p.x + binormal * p.y) * r);
            normals_.push_back(glm::normalize(normal * q.x + binormal * q.y));
            uvs_.emplace_back(static_cast<float>(j) / static_cast<float>(s) * textureScale_.x, v);
        }
    }
    for (int k = 0; k < kept - 1; ++k) {
        const uint32_t r0 = base + static_cast<uint32_t>(k * ring), r1 = r0 + static_cast<uint32_t>(ring);
        for (int j = 0; j < s; ++j) {
            // With 8 section points a ring has 9 vertices, so the first quad is a = 0, b = 1, c =
            // 9, d = 10, split along b-c.
            const uint32_t a = r0 + j, b = r0 + j + 1, c = r1 + j, d = r1 + j + 1;
            indices_.insert(indices_.end(), {a, b, c, b, d, c});
        }
    }
    if (!caps_) return;
    AddCap(static_cast<int>(base), points_[first], firstTangent, arc_[first] / totalArc * textureScale_.y,
           true);
    AddCap(static_cast<int>(base) + (kept - 1) * ring, points_[last], prevTangent,
           arc_[last] / totalArc * textureScale_.y, false);
}

// Builds a fan around the centre from copies of the ring's vertices, since the cap needs its own
// flat normal. The ring's repeated seam vertex is left out and the modulo closes the fan instead.
void ExtrudedMesh::AddCap(int ringStart, const glm::vec3& centre, const glm::vec3& tangent, float v,
                          bool atStart) {
    const int s = section_->Count();
    const glm::vec3 n = atStart ? -tangent : tangent;
    const uint32_t c = static_cast<uint32_t>(positions_.size());
    positions_.push_back(centre);
    normals_.push_back(n);
    uvs_.emplace_back(0.5f * textureScale_.x, v);
    for (int j = 0; j < s; ++j) {
        // Copied by value: push_back may reallocate the array and leave a reference dangling.
        const glm::vec3 p = positions_[ringStart + j];
        const glm::vec2 uv = uvs_[ringStart + j];
        positions_.push_back(p);
        normals_.push_back(n);
        uvs_.push_back(uv);
    }
    for (int j = 0; j < s; ++j) {
        const uint32_t a = c + 1 + j, b = c + 1 + (j + 1) % s;
        // The two ends face opposite ways, so their winding is opposite too.
        if (atStart)
            indices_.insert(indices_.end(), {c, b, a});
        else
            indices_.insert(indices_.end(), {c, a, b});
    }
}

}  // namespace rc
