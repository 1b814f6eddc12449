/*
 * Keeps ropes out of colliders by correcting particle positions, and reports how hard each
 * collider was pressed. BeginStep snapshots the usable colliders into primitives_, boxes the
 * unbroken segments and pairs the two into candidates_. Solve then walks those pairs in order, so
 * each contact sees the positions and body poses left by the ones before it. Respond applies the
 * push and the friction, and sums the impulse on the collider, which EndStep turns into a force.
 * The order is BeginStep, then Solve for each sub-step, then EndStep. Candidates hold indices into
 * primitives_ and triangles_, so they are only valid for the step that made them.
 */
#include "platform/rope/ContactSolver.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/CollisionFilter.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/rope/ClosestPoints.h"
#include "platform/rope/ContactKernels.h"
#include "platform/rope/RopeMath.h"

namespace rc {
namespace {

constexpr float kSlack = 0.02f;     // extra reach of candidate boxes
constexpr int kMaxQueryCells = 64;  // bigger boxes scan every segment instead
// Overlap that the two sides did not build up in this sub-step (a rod activated through a
// ball, a ball spawned inside a rod) is undone at no more than this relative speed (units/s);
// resolving it at once would throw the ball out at depth / sub-step.
constexpr float kMaxSeparationSpeed = 2.0f;

using ropemath::AddXyz;
using ropemath::Xyz;

// Boxes that merely touch count as overlapping. Since the test looks for a proven gap and negates
// it, a NaN bound also counts as overlap.
bool Overlap(const glm::vec3& alo, const glm::vec3& ahi, const glm::vec3& blo, const glm::vec3& bhi) {
    return !(alo.x > bhi.x || alo.y > bhi.y || alo.z > bhi.z || ahi.x < blo.x || ahi.y < blo.y ||
             ahi.z < blo.z);
}

}  // namespace

// Takes a freed slot before growing the array. The slot keeps the generation that Remove raised,
// so ids handed out for its former owner stay invalid. The pointer is stored as it is, so the
// object has to outlive its registration.
ColliderId ContactSolver::Add(PhysicsCollider* object, uint32_t filter) {
    uint32_t index;
    if (!freeColliders_.empty()) {
        index = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        index = static_cast<uint32_t>(colliders_.size());
        colliders_.emplace_back();
    }
    Collider& c = colliders_[index];
    c.alive = true;
    c.enabled = true;
    c.object = object;
    c.filter = filter;
    // A reused slot would otherwise report the force of its former owner.
    c.impulse = c.force = 0.0f;
    Invalidate();
    return ColliderId{index, c.generation};
}

// Raising the generation makes every copy of the id stale at once. The candidates must go too:
// Respond reads the friction through the object pointer, which is null from here on. An unknown or
// already removed id does nothing, so a slot can't enter the free list twice.
void ContactSolver::Remove(ColliderId id) {
    if (!Contains(id)) return;
    Collider& c = colliders_[id.index];
    c.alive = false;
    c.object = nullptr;
    ++c.generation;
    freeColliders_.push_back(id.index);
    Invalidate();
}

// The range check comes first because it guards the two array reads after it. The generation tells
// a current id from an older one for the same slot.
bool ContactSolver::Contains(ColliderId id) const {
    return id.index < colliders_.size() && colliders_[id.index].alive &&
           colliders_[id.index].generation == id.generation;
}

// Filters are read only while BeginStep gathers candidates, so pairs already found stay in force
// and nothing is invalidated.
void ContactSolver::SetFilter(ColliderId id, uint32_t filter) {
    if (Contains(id)) colliders_[id.index].filter = filter;
}

// Drops the candidates of all colliders, not just this one, so no contact is solved until the next
// BeginStep.
void ContactSolver::SetEnabled(ColliderId id, bool enabled) {
    if (!Contains(id)) return;
    colliders_[id.index].enabled = enabled;
    Invalidate();
}

float ContactSolver::NormalForce(ColliderId id) const {
    return Contains(id) ? colliders_[id.index].force : 0.0f;
}

int ContactSolver::ColliderCount() const {
    // A removed slot stays in the array and is listed once as free, so the difference is the
    // number of live colliders.
    return static_cast<int>(colliders_.size() - freeColliders_.size());
}

// Meshes are matched by pointer, not by content. The cache entry shares ownership, so a cached
// mesh stays alive and its address can't come to stand for another mesh.
int ContactSolver::MeshIndex(const std::shared_ptr<const TriangleMeshData>& mesh) {
    for (size_t i = 0; i < meshes_.size(); ++i)
        if (meshes_[i].data == mesh) return static_cast<int>(i);
    // First sight of a mesh: bin its triangles once (meshes are immutable).
    MeshCache cache;
    cache.data = mesh;
    const auto& v = mesh->vertices;
    const auto& idx = mesh->indices;
    float extent = 0.0f;
    // Integer division drops an incomplete last triangle: 7 indices give 2 triangles.
    const size_t tris = idx.size() / 3;
    for (size_t t = 0; t < tris; ++t) {
        const glm::vec3 lo = glm::min(v[idx[3 * t]], glm::min(v[idx[3 * t + 1]], v[idx[3 * t + 2]]));
        const glm::vec3 hi = glm::max(v[idx[3 * t]], glm::max(v[idx[3 * t + 1]], v[idx[3 * t + 2]]));
        const glm::vec3 e = hi - lo;
        extent += std::max(e.x, std::max(e.y, e.z));
    }
    // The cell size is the mean of the triangles' longest box sides, so sides of 1 and 3 give 2.
    // The floor of 0.05 keeps tiny or degenerate triangles from making the cells vanish, and the
    // fixed 1.0 avoids dividing by zero triangles.
    cache.grid.Begin(tris > 0 ? std::max(extent / static_cast<float>(tris), 0.05f) : 1.0f);
    for (size_t t = 0; t < tris; ++t) {
        const glm::vec3 lo = glm::min(v[idx[3 * t]], glm::min(v[idx[3 * t + 1]], v[idx[3 * t + 2]]));
        const glm::vec3 hi = glm::max(v[idx[3 * t]], glm::max(v[idx[3 * t + 1]], v[idx[3 * t + 2]]));
        cache.grid.Add(static_cast<int>(t), lo, hi);
    }
    cache.grid.End();
    meshes_.push_back(std::move(cache));
    return static_cast<int>(meshes_.size()) - 1;
}

// Copies what the solver needs from a collider into a Primitive for this step. A mesh without a
// single whole triangle adds no primitive, which is why later code can index meshes_ with
// prim.mesh unchecked.
void ContactSolver::AddPrimitive(int collider) {
    PhysicsCollider* c = colliders_[collider].object;
    const ColliderShape& shape = c->Shape();
    Primitive prim{};
    prim.collider = collider;
    prim.shape = shape.type;
    prim.body = c->Body();
    // A dynamic body without inverse mass can't be pushed, so it is handled one-way like a static
    // or kinematic one.
    prim.dynamic = prim.body && prim.body->Type() == BodyType::Dynamic && prim.body->InverseMass() > 0.0f;
    prim.ball = prim.dynamic && shape.type == ShapeType::Sphere;
    prim.halfExtents = shape.halfExtents;
    prim.radius = shape.radius;
    // The height includes both round caps: height 2 and radius 0.5 leave an axis of half length
    // 0.5. A height below the diameter is clamped to 0, which makes the capsule a sphere.
    prim.halfSegment = std::max(0.0f, 0.5f * shape.height - shape.radius);
    prim.mesh = -1;
    prim.coupled = -1;
    prim.moves = prim.body && prim.body->Type() != BodyType::Static;
    PrimitivePose(prim, nullptr);
    if (shape.type == ShapeType::Mesh) {
        if (!shape.mesh || shape.mesh->indices.size() < 3) return;
        prim.mesh = MeshIndex(shape.mesh);
    }
    if (prim.dynamic) {
        const glm::quat bodyRot = prim.body->Rotation();
        const glm::quat inv = glm::conjugate(bodyRot);
        // Expresses the shape's pose relative to the body's centre of mass and rotation.
        // PrimitivePose applies the reverse, so the two must use the same reference point. The
        // conjugate is the inverse only for a unit quaternion.
        prim.localPosition = inv * (prim.position - prim.body->CenterOfMass());
        prim.localRotation = inv * prim.rotation;
        const glm::vec3& o = prim.localPosition;
        // Negative zero also compares equal to 0.0f, hence the sign tests. FollowBody replaces the
        // rotated offset by +0, which holds only when the offset is +0 itself.
        prim.centred = shape.type == ShapeType::Sphere && o.x == 0.0f && o.y == 0.0f && o.z == 0.0f &&
                       !std::signbit(o.x) && !std::signbit(o.y) && !std::signbit(o.z);
    }
    primitives_.push_back(prim);
}

// Takes the pose from the coupled body when there is one, since that includes the corrections made
// so far in this sub-step. Otherwise it asks the physics object. The inverse rotation, and the
// matrix for boxes, are refreshed with it so that they can't drift apart from the pose.
void ContactSolver::PrimitivePose(Primitive& prim, const BodyCoupling* bodies) const {
    if (bodies && prim.coupled >= 0) {
        const glm::quat& r = bodies->Rotation(prim.coupled);
        prim.position = bodies->Position(prim.coupled) + r * prim.localPosition;
        prim.rotation = r * prim.localRotation;
    } else {
        colliders_[prim.collider].object->WorldPose(prim.position, prim.rotation);
    }
    prim.inverseRotation = glm::conjugate(prim.rotation);
    if (prim.shape == ShapeType::Box) prim.toLocal = glm::mat3_cast(prim.inverseRotation);
}

inline void ContactSolver::FollowBody(Primitive& prim, const BodyCoupling& bodies) const {
    const uint64_t stamp = bodies.Stamp(prim.coupled);
    // The stamp is unchanged as long as the body has taken no correction, so repeated candidates
    // of one ball skip the work.
    if (prim.poseStamp == stamp) return;
    prim.poseStamp = stamp;
    if (prim.centred) {
        // A finite rotation turns the offset +0 into +0: the centre is the body's plus +0.
        const glm::quat& r = bodies.Rotation(prim.coupled);
        // One test covers all four parts, because an infinite or NaN part makes the sum
        // non-finite. The shortcut leaves the rotation as it was, which is harmless because the
        // sphere tests read only the position.
        if (std::isfinite(r.x + r.y + r.z + r.w)) {
            prim.position = bodies.Position(prim.coupled) + glm::vec3(0.0f);
            return;
        }
    }
    PrimitivePose(prim, &bodies);
}

inline void ContactSolver::Ends(const Candidate& c, const ParticleArrays& p, glm::vec3& a, glm::vec3& b) {
    // Positions are read afresh for each candidate, as contacts resolved earlier in the same pass
    // may have moved these particles.
    a = Xyz(p.positions[c.particle]);
    b = Xyz(p.positions[c.particle + 1]);
    if (c.mode == Mode::FirstParticle) b = a;
    if (c.mode == Mode::SecondParticle) a = b;
}

inline bool ContactSolver::SphereApart(const Candidate& c, const Primitive& prim, const ParticleArrays& p,
                                       const glm::vec3& a, const glm::vec3& b) {
    // Out of reach of both particles' radii: no contact (the common case of a ball's
    // candidates), found without the square root and the normal.
    const glm::vec3 d = a + closest::SegmentParam(a, b, prim.position) * (b - a) - prim.position;
    // The rope's radius at the contact is a blend of the two, so the larger one bounds it. With a
    // ball of 0.5 and particles of 0.02 and 0.03 the reach is 0.53; the factor 1.001 on its square
    // leaves room for rounding, so close calls go on to the exact test.
    const float reach = prim.radius + std::max(p.radius[c.particle], p.radius[c.particle + 1]);
    return glm::dot(d, d) > reach * reach * 1.001f;
}

// Clears last step's data before any early return, so a step without colliders or segments leaves
// Solve nothing to do. The mesh cache is kept across steps.
void ContactSolver::BeginStep(const ParticleArrays& p, const SegmentArrays& s,
                              const std::vector<ActorRecord>& actors, float dt) {
    dt_ = dt;
    primitives_.clear();
    candidates_.clear();
    runs_.clear();
    triangles_.clear();
    for (size_t c = 0; c < colliders_.size(); ++c) {
        const Collider& col = colliders_[c];
        // A filter whose upper 16 bits are all zero takes the collider out of the step altogether,
        // before any pairing.
        if (!col.alive || !col.enabled || !col.object || (col.filter >> 16) == 0) continue;
        if (col.object->IsTrigger() || !col.object->InWorld()) continue;
        AddPrimitive(static_cast<int>(c));
    }
    if (primitives_.empty()) return;

    // Each primitive's reach this step.
    const int prims = static_cast<int>(primitives_.size());
    primLo_.resize(prims);
    primHi_.resize(prims);
    for (int pi = 0; pi < prims; ++pi) {
        const Primitive& prim = primitives_[pi];
        const Aabb bounds = colliders_[prim.collider].object->Bounds();
        // Grows the bounds by the distance the body covers in this step: at 3 units/s and a dt of
        // 0.02 that is 0.02 + 0.06 = 0.08 on each side.
        float reach = kSlack;
        if (prim.body) reach += glm::length(prim.body->LinearVelocity()) * dt;
        primLo_[pi] = bounds.min - reach;
        primHi_[pi] = bounds.max + reach;
    }

    // Segment boxes of every simulated actor, grown by one step of motion. An actor whose
    // particles all stay out of every primitive's reach adds none.
    float extent = 0.0f;
    int boxes = 0;
    for (size_t ai = 0; ai < actors.size(); ++ai) {
        const ActorRecord& a = actors[ai];
        if (!a.alive || !a.enabled || a.particleCount == 0) continue;
        const int p0 = a.particleOffset;
        speed_.resize(static_cast<size_t>(a.particleCount));
        // Starts as an inside-out box, so the first particle sets both corners.
        glm::vec3 lo(3.4e38f), hi(-3.4e38f);
        float grow = 0.0f;
        for (int k = 0; k < a.particleCount; ++k) {
            const glm::vec3 x = Xyz(p.positions[p0 + k]);
            speed_[k] = glm::length(Xyz(p.velocities[p0 + k]));
            lo = glm::min(lo, x);
            hi = glm::max(hi, x);
            grow = std::max(grow, p.radius[p0 + k] + speed_[k] * dt);
        }
        lo -= grow + kSlack;
        hi += grow + kSlack;
        // One coarse test for the whole actor, which spares a rope far from every collider the
        // loop over its segments.
        bool near = false;
        for (int pi = 0; pi < prims && !near; ++pi) near = Overlap(lo, hi, primLo_[pi], primHi_[pi]);
        if (!near) continue;
        // Written by index into room for every segment; entries from `boxes` on are stale.
        const size_t room = static_cast<size_t>(boxes) + static_cast<size_t>(a.segmentCount);
        if (segLo_.size() < room) {
            segmentActor_.resize(room);
            segmentSlot_.resize(room);
            segLo_.resize(room);
            segHi_.resize(room);
        }
        // Fetched after the resizes, which may move the storage, and therefore again for each
        // actor.
        int* const segActor = segmentActor_.data();
        int* const segSlot = segmentSlot_.data();
        glm::vec3* const segLo = segLo_.data();
        glm::vec3* const segHi = segHi_.data();
        const uint8_t* const broken = s.broken.data() + a.segmentOffset;
        const glm::vec4* const x = p.positions.data() + p0;
        const float* const radius = p.radius.data() + p0;
        for (int k = 0; k < a.segmentCount; ++k) {
            if (broken[k]) continue;
            const glm::vec3 xa = Xyz(x[k]), xb = Xyz(x[k + 1]);
            const float speed = std::max(speed_[k], speed_[k + 1]);
            // Takes the worse radius and the worse speed of the two ends. Radii of 0.02 and a top
            // speed of 2 at a dt of 0.02 give 0.02 + 0.04 + 0.02 = 0.08.
            const float margin = std::max(radius[k], radius[k + 1]) + speed * dt + kSlack;
            const glm::vec3 lo = glm::min(xa, xb) - margin, hi = glm::max(xa, xb) + margin;
            // Broken segments and skipped actors get no box, so box numbers and segment numbers
            // differ. These two arrays lead back from a box to its segment and actor.
            segActor[boxes] = a.segmentOffset + k;
            segSlot[boxes] = static_cast<int>(ai);
            segLo[boxes] = lo;
            segHi[boxes] = hi;
            ++boxes;
            const glm::vec3 e = hi - lo;
            extent += std::max(e.x, std::max(e.y, e.z));
        }
    }
    if (boxes == 0) return;
    // The cell size is the mean of the boxes' longest sides. The slack on both sides keeps it
    // above zero even for a segment of zero length.
    grid_.Begin(extent / static_cast<float>(boxes));
    // The grid is only built when some primitive is small enough to query it (shapes that
    // cover many cells scan every segment box instead).
    int queries = 0;
    primCells_.resize(prims);
    for (int pi = 0; pi < prims; ++pi) {
        primCells_[pi] = grid_.CellsCovered(primLo_[pi], primHi_[pi]);
        if (primCells_[pi] <= kMaxQueryCells) ++queries;
    }
    if (queries > 0) {
        for (int b = 0; b < boxes; ++b) grid_.Add(b, segLo_[b], segHi_[b]);
        grid_.End(queries);
    }

    for (int pi = 0; pi < prims; ++pi) {
        const glm::vec3 lo = primLo_[pi], hi = primHi_[pi];
        auto visit = [&](int b) { AddCandidates(pi, b, actors, p, s); };
        // A reach covering exactly 64 cells still uses the grid. The scan runs to boxes, not to
        // the size of the arrays, whose tail may hold data of earlier steps.
        if (primCells_[pi] > kMaxQueryCells) {
            for (int b = 0; b < boxes; ++b)
                if (Overlap(segLo_[b], segHi_[b], lo, hi)) visit(b);
        } else {
            grid_.Query(lo, hi, visit);
        }
    }
    BuildRuns();
}

// Groups neighbouring candidates so that Solve can reject many of them in one pass. Dynamic boxes
// are left out because they move with each contact, which would outdate the outcodes of the whole
// run.
void ContactSolver::BuildRuns() {
    const int count = static_cast<int>(candidates_.size());
    for (int ci = 0; ci < count; ++ci) {
        const Candidate& c = candidates_[ci];
        const Primitive& prim = primitives_[c.primitive];
        if (prim.shape != ShapeType::Box || prim.dynamic) continue;
        if (!runs_.empty()) {
            Run& r = runs_.back();
            const Candidate& last = candidates_[r.end - 1];
            // A run grows only while primitive and mode stay the same and the particles follow one
            // another. Candidates 5, 6 and 7 on particles 10, 11 and 12 become begin 5, end 8,
            // first 10 and 4 particles, as n segments need n + 1 particles.
            if (r.end == ci && r.primitive == c.primitive && last.mode == c.mode &&
                c.particle == last.particle + 1) {
                ++r.end;
                ++r.particles;
                continue;
            }
        }
        runs_.push_back({c.primitive, ci, ci + 1, c.particle, 2});
    }
}

// Turns one pair of overlapping boxes into candidates: one per contact mode that applies, and for
// a mesh one per mode and nearby triangle.
void ContactSolver::AddCandidates(int primitive, int box, const std::vector<ActorRecord>& actors,
                                  const ParticleArrays& p, const SegmentArrays& s) {
    const Primitive& prim = primitives_[primitive];
    const uint32_t filter = colliders_[prim.collider].filter;
    const ActorRecord& a = actors[segmentSlot_[box]];
    const int segment = segmentActor_[box];
    const int k = segment - a.segmentOffset;
    const int i = a.particleOffset + k;
    // Makes Solve acquire the body, or refresh a kinematic pose, for this shape.
    primitives_[primitive].near = true;
    const bool hasPrevious = k > 0 && !s.broken[segment - 1];
    // Candidates are written field by field in place: a whole one built on the stack and then
    // copied stalls on reading back its just-written parts.
    auto add = [&](Mode mode, int triangle) {
        Candidate& c = candidates_.emplace_back();
        c.primitive = primitive;
        c.particle = i;
        c.segment = segment;
        c.mode = mode;
        c.hasPrevious = hasPrevious;
        c.triangle = triangle;
    };
    auto push = [&](Mode mode) {
        // The filter of the particle being tested decides; a capsule goes by its first particle.
        const int owner = mode == Mode::SecondParticle ? i + 1 : i;
        if (!FiltersCollide(p.filter[owner], filter)) return;
        if (prim.shape != ShapeType::Mesh) {
            add(mode, -1);
            return;
        }
        // Triangles within both the primitive's and the segment's reach.
        const size_t first = triangles_.size();
        GatherTriangles(primitive, glm::max(primLo_[primitive], segLo_[box]),
                        glm::min(primHi_[primitive], segHi_[box]));
        for (size_t t = first; t < triangles_.size(); ++t) add(mode, static_cast<int>(t));
    };
    if (prim.ball || a.surfaceCollisions) {
        push(Mode::Capsule);
    } else {
        push(Mode::FirstParticle);
        // Each segment tests its first particle, so a second particle is left over only where no
        // unbroken segment follows. With segments 0 to 3 and segment 2 broken, the first particles
        // are 0, 1 and 3 and the second ones 2 and 4, so each is tested once. Checking for the
        // last segment first keeps the read of broken within the actor.
        const bool lastOfChain = k == a.segmentCount - 1 || s.broken[segment + 1];
        if (lastOfChain) push(Mode::SecondParticle);
    }
}

// Appends the triangles found in world space, using the pose taken in BeginStep. Solve reads these
// copies as they are for the rest of the step.
void ContactSolver::GatherTriangles(int primitive, const glm::vec3& lo, const glm::vec3& hi) {
    const Primitive& prim = primitives_[primitive];
    MeshCache& mesh = meshes_[prim.mesh];
    const glm::vec3& pos = prim.position;
    const glm::quat& rot = prim.rotation;
    // The query box in the mesh's frame: bounds of the world box's corners.
    const glm::quat& inv = prim.inverseRotation;
    // Bounding the turned box can only enlarge it: a unit square turned by 45 degrees needs a box
    // 1.41 wide. Extra triangles may come in, but none within the query box is lost to the
    // rotation.
    glm::vec3 llo(3.4e38f), lhi(-3.4e38f);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 w((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        const glm::vec3 l = inv * (w - pos);
        llo = glm::min(llo, l);
        lhi = glm::max(lhi, l);
    }
    const auto& v = mesh.data->vertices;
    const auto& idx = mesh.data->indices;
    mesh.grid.Query(llo, lhi, [&](int t) {
        std::array<glm::vec3, 3> tri;
        for (int j = 0; j < 3; ++j) tri[j] = pos + rot * v[idx[3 * t + j]];
        triangles_.push_back(tri);
    });
}

void ContactSolver::Solve(ParticleArrays& p, const SegmentArrays&, const std::vector<ActorRecord>& actors,
                          BodyCoupling& bodies, float h) {
    if (candidates_.empty()) return;
    for (Primitive& prim : primitives_) {
        // Only shapes with candidates this step are read: bodies away from every line cost nothing.
        prim.coupled = prim.dynamic && prim.near ? bodies.Acquire(prim.body) : -1;
        prim.poseStamp = 0;
        // Kinematic shapes may have moved since the last sub-step, so their pose is read again.
        // Static shapes keep the one from BeginStep, and meshes are tested through their stored
        // world-space triangles.
        if (prim.near && prim.moves && prim.coupled < 0 && prim.shape != ShapeType::Mesh)
            PrimitivePose(prim, nullptr);
    }
    const int count = static_cast<int>(candidates_.size());
    size_t run = 0;
    for (int ci = 0; ci < count;) {
        // Runs are stored in rising order of begin and don't overlap, so one cursor is enough.
        // Anything outside a run is solved on its own.
        if (run == runs_.size() || runs_[run].begin != ci) {
            const Candidate& c = candidates_[ci++];
            Primitive& prim = primitives_[c.primitive];
            if (prim.shape != ShapeType::Sphere) {
                Resolve(c, p, actors, bodies, h);
                continue;
            }
            // Spheres (mostly balls, most of them out of reach) are tested here, so that only
            // contacts pay for the full response.
            if (prim.coupled >= 0) FollowBody(prim, bodies);
            glm::vec3 a, b;
            Ends(c, p, a, b);
            if (SphereApart(c, prim, p, a, b)) continue;
            Respond(c, closest::SegmentSphere(a, b, prim.position, prim.radius), p, actors, bodies, h);
            continue;
        }
        // A run along one static or kinematic box: outcodes first, then the exact test only for
        // segments whose ends are not both beyond one face. A resolved contact moves its
        // particles, so their codes are taken again before the next segment reads them.
        const Run& r = runs_[run++];
        const Primitive& prim = primitives_[r.primitive];
        codes_.resize(static_cast<size_t>(r.particles));
        contactkernels::BoxOutcodes(p.positions.data() + r.first, p.radius.data() + r.first, r.particles,
                                    prim.position, prim.toLocal, prim.halfExtents, codes_.data());
        // Candidate ci of the run sits on particles o + da and o + db of the run (o = ci - begin).
        const Mode mode = candidates_[r.begin].mode;
        // Gives the offsets 0 and 1 for a capsule, 0 and 0 for first particles, and 1 and 1 for
        // second particles, so one scan serves the three modes.
        const int da = mode == Mode::SecondParticle ? 1 : 0, db = mode == Mode::FirstParticle ? 0 : 1;
        for (; ci < r.end; ++ci) {
            // Skip to the next segment that may reach the box, many codes at a time.
            const int o = contactkernels::FirstOpen(codes_.data(), ci - r.begin, r.end - r.begin, da, db);
            ci = r.begin + o;
            // Reaching the end here means that no remaining segment of the run can touch the box.
            if (ci == r.end) break;
            const Candidate& c = candidates_[ci];
            if (Resolve(c, p, actors, bodies, h))
                contactkernels::BoxOutcodes(p.positions.data() + c.particle, p.radius.data() + c.particle, 2,
                                            prim.position, prim.toLocal, prim.halfExtents, codes_.data() + o);
        }
    }
}

// Finds the closest points for the candidate's shape and hands them to Respond. It returns false
// when nothing moved, which lets Solve keep the outcodes it has.
bool ContactSolver::Resolve(const Candidate& c, ParticleArrays& p, const std::vector<ActorRecord>& actors,
                            BodyCoupling& bodies, float h) {
    Primitive& prim = primitives_[c.primitive];
    // A coupled body moves with every contact it takes; its shape's pose follows it.
    if (prim.coupled >= 0 && prim.shape != ShapeType::Mesh) FollowBody(prim, bodies);
    const int i = c.particle, j = c.particle + 1;
    glm::vec3 a, b;
    Ends(c, p, a, b);
    const glm::vec3& pos = prim.position;
    const glm::quat& rot = prim.rotation;
    SegmentContact sc;
    switch (prim.shape) {
        case ShapeType::Sphere: {
            if (SphereApart(c, prim, p, a, b)) return false;
            sc = closest::SegmentSphere(a, b, pos, prim.radius);
            break;
        }
        case ShapeType::Capsule: {
            const glm::vec3 axis = rot * glm::vec3(0.0f, prim.halfSegment, 0.0f);
            sc = closest::SegmentCapsule(a, b, pos - axis, pos + axis, prim.radius);
            break;
        }
        case ShapeType::Box: {
            // Farther from the box along one of its axes than the particles reach: no contact.
            // The rotation matrix is quicker than the quaternion; the margin covers the
            // difference in rounding.
            const glm::vec3 ra = a - pos, rb = b - pos;
            const glm::vec3 qa = prim.toLocal * ra, qb = prim.toLocal * rb;
            const glm::vec3 mag = glm::abs(ra) + glm::abs(rb);
            const float margin = 1e-5f * (mag.x + mag.y + mag.z) + 1e-6f;
            const glm::vec3 reach = prim.halfExtents + (std::max(p.radius[i], p.radius[j]) * 1.001f + margin);
            // Both ends must lie beyond the same face to be rejected. With a half extent of 0.5
            // and a radius of 0.02 the reach is about 0.52: ends at 0.6 and 0.9 are out, while
            // ends at -0.6 and 0.6 may cross the box and go on.
            if (glm::any(glm::greaterThan(glm::min(qa, qb), reach)) ||
                glm::any(glm::lessThan(glm::max(qa, qb), -reach)))
                return false;
            const glm::vec3 la = prim.inverseRotation * ra, lb = prim.inverseRotation * rb;
            sc = closest::SegmentBoxLocal(la, lb, prim.halfExtents);
            // Only the point and the normal go back to world space; the distance and the parameter
            // t are the same in both frames.
            sc.onShape = pos + rot * sc.onShape;
            sc.normal = rot * sc.normal;
            break;
        }
        case ShapeType::Mesh: {
            const auto& tri = triangles_[c.triangle];
            sc = closest::SegmentTriangle(a, b, tri[0], tri[1], tri[2]);
            break;
        }
    }
    return Respond(c, sc, p, actors, bodies, h);
}

// Moves the two particles, and a coupled body, in proportion to their inverse masses. Each return
// of false comes before the first change, and each return after it is true, which Solve relies on
// to know when outcodes are out of date.
bool ContactSolver::Respond(const Candidate& c, const SegmentContact& sc, ParticleArrays& p,
                            const std::vector<ActorRecord>& actors, BodyCoupling& bodies, float h) {
    const Primitive& prim = primitives_[c.primitive];
    Collider& col = colliders_[prim.collider];
    const int i = c.particle, j = c.particle + 1;
    float t = sc.t;
    // Both ends were the same point, so the t found carries no meaning. Fixing it gives the full
    // weight to the particle under test.
    if (c.mode == Mode::FirstParticle) t = 0.0f;
    if (c.mode == Mode::SecondParticle) t = 1.0f;
    // A joint between two segments is handled by the earlier one.
    if (c.mode == Mode::Capsule && prim.shape != ShapeType::Mesh && t <= 1e-6f && c.hasPrevious) return false;
    const float ba = 1.0f - t, bb = t;
    // Blends the radii at the contact: t = 0.25 with 0.02 and 0.04 gives 0.025, so a distance of
    // 0.02 means a depth of 0.005.
    const float rSeg = ba * p.radius[i] + bb * p.radius[j];
    const float pen = rSeg - sc.distance;
    if (pen <= 0.0f) return false;
    const bool coupled = prim.coupled >= 0;
    const float wa = coupled ? p.contactInvMass[i] : p.invMass[i];
    const float wb = coupled ? p.contactInvMass[j] : p.invMass[j];
    // The inverse mass felt at the contact point. The weights are squared because they share out
    // the push and then the resulting motion: at the midpoint of two particles of inverse mass 1
    // it is 0.25 + 0.25 = 0.5.
    const float ws = ba * ba * wa + bb * bb * wb;
    const glm::vec3 n = sc.normal;  // from the shape towards the segment
    const glm::vec3 r = coupled ? sc.onShape - bodies.Position(prim.coupled) : glm::vec3(0.0f);
    const float wn = coupled ? bodies.InverseMass(prim.coupled, r, n) : 0.0f;
    // Neither side can move, and going on would divide by zero.
    if (ws + wn <= 0.0f) return false;
    // Undo this sub-step's approach in full, older overlap at the separation speed limit.
    auto surfaceMove = [&] {
        if (coupled) return bodies.PointDisplacement(prim.coupled, r);
        if (prim.body && prim.body->Type() == BodyType::Kinematic)
            return prim.body->PointVelocity(sc.onShape) * h;
        return glm::vec3(0.0f);
    };
    const glm::vec3 segMove0 =
        ba * (Xyz(p.positions[i]) - Xyz(p.previous[i])) + bb * (Xyz(p.positions[j]) - Xyz(p.previous[j]));
    const float approach = glm::dot(surfaceMove() - segMove0, n);
    // Approach is positive while the two close in. With h = 0.005 the limit allows 0.01, so a
    // depth of 0.05 with an approach of 0.004 is corrected by 0.014 and the rest is left for
    // later. A pair already separating faster than the limit gets no push.
    const float correction = std::min(pen, approach + kMaxSeparationSpeed * h);
    if (correction <= 0.0f) return false;
    // Scaled so that the moves of both sides along the normal add up to the correction.
    const float dl = correction / (ws + wn);
    AddXyz(p.positions[i], n * (dl * ba * wa));
    AddXyz(p.positions[j], n * (dl * bb * wb));
    if (coupled) bodies.ApplyImpulse(prim.coupled, r, -n * dl);
    // Dividing the positional push by the sub-step gives an impulse, which is summed over all
    // contacts of the collider.
    col.impulse += dl / h;

    // Friction: cancel the tangential slip of this sub-step up to the Coulomb limit.
    const glm::vec3 segMove =
        ba * (Xyz(p.positions[i]) - Xyz(p.previous[i])) + bb * (Xyz(p.positions[j]) - Xyz(p.previous[j]));
    glm::vec3 slip = segMove - surfaceMove();
    // Leaves only the tangential part, so that friction doesn't undo the normal correction.
    slip -= n * glm::dot(n, slip);
    const float slipLen = glm::length(slip);
    // There is no direction to normalise, but the normal push has already moved the particles,
    // hence true.
    if (slipLen < 1e-9f) return true;
    const glm::vec3 dir = slip / slipLen;
    const float wt = coupled ? bodies.InverseMass(prim.coupled, r, dir) : 0.0f;
    const int owner = c.mode == Mode::SecondParticle ? j : i;
    const float mu = 0.5f * (col.object->Friction() + actors[p.actor[owner]].friction);
    // The first term would stop the slip entirely, the second is the Coulomb limit. With dl =
    // 0.002, mu = 0.5 and ws + wt = 2, a slip of 0.001 needs 0.0005 and stops; a slip of 0.01
    // needs 0.005, is held to 0.001 and loses only 0.002.
    const float ft = std::min(slipLen / (ws + wt), mu * dl);
    AddXyz(p.positions[i], dir * (-ft * ba * wa));
    AddXyz(p.positions[j], dir * (-ft * bb * wb));
    if (coupled) bodies.ApplyImpulse(prim.coupled, r, dir * ft);
    return true;
}

// Averages the impulse over the full step: 0.04 gathered in a step of 0.02 is a force of 2. Runs
// once after the last Solve of the step; the reset keeps one step's contacts out of the next, and
// a collider that wasn't touched falls back to 0.
void ContactSolver::EndStep(float dt) {
    for (Collider& c : colliders_) {
        c.force = dt > 0.0f ? c.impulse / dt : 0.0f;
        c.impulse = 0.0f;
    }
}

}  // namespace rc
