#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/PhysicsTypes.h"
#include "platform/rope/BodyCoupling.h"
#include "platform/rope/ClosestPoints.h"
#include "platform/rope/SolverData.h"
#include "platform/rope/SpatialHash.h"

namespace rc {

class PhysicsCollider;

/// Contacts between rope particles/segments and physics-world colliders. Candidates are found once per
/// step (a hashed grid of segment boxes, grown by the motion of one step) and resolved in every
/// sub-step from the current poses. Dynamic bodies take part two-way through BodyCoupling;
/// static and kinematic ones push one-way; triggers are ignored. Dynamic spheres (balls) always
/// meet segments as capsules; other colliders meet capsules or particle spheres as the actor's
/// surface-collision setting says. Friction is position-level Coulomb friction with the
/// average of the collider's and the actor's coefficients, so balls roll.
class ContactSolver {
public:
    /// Register a collider with its filter word.
    ColliderId Add(PhysicsCollider* collider, uint32_t filter);
    /// Unregister a collider.
    void Remove(ColliderId id);
    /// True while the id names a registered collider.
    bool Contains(ColliderId id) const;
    /// Change a collider's filter word (effective from the next step).
    void SetFilter(ColliderId id, uint32_t filter);
    /// Switch a collider off or on without unregistering it.
    void SetEnabled(ColliderId id, bool enabled);
    /// Mean normal force the rope pushed on the collider with during the last step (newtons).
    float NormalForce(ColliderId id) const;
    /// Number of registered colliders.
    int ColliderCount() const;
    /// Candidate pairs found for the current step.
    int CandidateCount() const { return static_cast<int>(candidates_.size()); }

    /// Find candidate pairs for a step of length dt.
    void BeginStep(const ParticleArrays& p, const SegmentArrays& s, const std::vector<ActorRecord>& actors,
                   float dt);
    /// Resolve every candidate once against the current poses.
    void Solve(ParticleArrays& p, const SegmentArrays& s, const std::vector<ActorRecord>& actors,
               BodyCoupling& bodies, float h);
    /// Close the step: turn the gathered impulses into forces.
    void EndStep(float dt);
    /// Drop the candidates (topology changed); the next Solve finds none until BeginStep.
    void Invalidate() {
        candidates_.clear();
        runs_.clear();
    }

private:
    enum class Mode : uint8_t { Capsule, FirstParticle, SecondParticle };
    struct Collider {
        uint32_t generation = 1;
        bool alive = false;
        bool enabled = true;
        PhysicsCollider* object = nullptr;
        uint32_t filter = 0;
        float impulse = 0.0f;  // summed this step
        float force = 0.0f;    // last step
    };
    struct Primitive {
        int collider;
        ShapeType shape;
        bool dynamic;
        bool ball;
        glm::vec3 halfExtents;
        float radius;
        float halfSegment;        // capsule: half the axis length (along local y)
        PhysicsBody* body;        // the collider's body, if any
        glm::vec3 localPosition;  // dynamic: shape pose relative to the body pose
        glm::quat localRotation;
        int mesh;            // mesh cache index
        int coupled;         // BodyCoupling index this sub-step (dynamic only)
        bool moves;          // kinematic or dynamic
        bool near;           // has candidates this step
        bool centred;        // dynamic sphere on its body's centre of mass (zero offset)
        uint64_t poseStamp;  // coupled body's stamp the pose below was taken at
        // Shape pose: taken once per step for static shapes, once per sub-step for kinematic
        // ones, and from the coupled body (cheap) at every contact for dynamic ones.
        glm::vec3 position;
        glm::quat rotation;
        glm::quat inverseRotation;
        glm::mat3 toLocal;  // boxes: the inverse rotation as a matrix
    };
    struct MeshCache {
        std::shared_ptr<const TriangleMeshData> data;
        SpatialHash grid;  // triangles in the mesh's frame
    };
    struct Candidate {
        int primitive;
        int particle;  // first particle of the segment (global)
        int segment;   // global
        Mode mode;
        bool hasPrevious;  // an unbroken segment precedes this one
        int triangle;      // mesh only
    };

    void AddPrimitive(int collider);
    int MeshIndex(const std::shared_ptr<const TriangleMeshData>& mesh);
    void GatherTriangles(int primitive, const glm::vec3& lo, const glm::vec3& hi);
    void AddCandidates(int primitive, int box, const std::vector<ActorRecord>& actors,
                       const ParticleArrays& p, const SegmentArrays& s);
    void PrimitivePose(Primitive& prim, const BodyCoupling* bodies) const;
    /// Bring a coupled shape's pose up to its body's latest correction.
    void FollowBody(Primitive& prim, const BodyCoupling& bodies) const;
    /// The candidate's segment ends (both at one particle for the particle modes).
    static void Ends(const Candidate& c, const ParticleArrays& p, glm::vec3& a, glm::vec3& b);
    /// True when the segment [a, b] is beyond the reach of a sphere candidate (no contact).
    static bool SphereApart(const Candidate& c, const Primitive& prim, const ParticleArrays& p,
                            const glm::vec3& a, const glm::vec3& b);
    void BuildRuns();
    /// Resolve one candidate; true when it moved the segment's particles.
    bool Resolve(const Candidate& c, ParticleArrays& p, const std::vector<ActorRecord>& actors,
                 BodyCoupling& bodies, float h);
    /// Push a candidate's segment out of the shape along the closest points found.
    bool Respond(const Candidate& c, const SegmentContact& sc, ParticleArrays& p,
                 const std::vector<ActorRecord>& actors, BodyCoupling& bodies, float h);

    // Consecutive candidates of one static or kinematic box along a chain: candidates
    // [begin, end) on particles first .. first + particles - 1. Each sub-step the run's
    // particles get box outcodes in one pass, and only segments that may reach the box are
    // tested exactly.
    struct Run {
        int primitive;
        int begin;
        int end;
        int first;
        int particles;
    };

    std::vector<Collider> colliders_;
    std::vector<uint32_t> freeColliders_;
    std::vector<Primitive> primitives_;
    std::vector<Candidate> candidates_;
    std::vector<std::array<glm::vec3, 3>> triangles_;
    std::vector<MeshCache> meshes_;
    std::vector<int> segmentActor_;  // global segment of each box
    std::vector<int> segmentSlot_;   // owning actor slot of each box
    std::vector<glm::vec3> segLo_, segHi_;
    std::vector<glm::vec3> primLo_, primHi_;  // each primitive's reach this step
    std::vector<int> primCells_;              // grid cells each reach covers this step
    std::vector<Run> runs_;
    std::vector<uint32_t> codes_;  // outcodes of the run being solved
    std::vector<float> speed_;     // of each particle at the start of the step
    SpatialHash grid_;
    float dt_ = 0.02f;
};

}  // namespace rc
