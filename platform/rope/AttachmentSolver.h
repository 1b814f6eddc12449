#pragma once
#include <vector>

#include "platform/rope/BodyCoupling.h"
#include "platform/rope/SolverData.h"

namespace rc {

/// Particle attachments of a rope world and the tethers they imply. A static attachment (or a
/// dynamic one whose target has no dynamic body) pins its group's particles at their offsets
/// in the target's frame, captured at the first step after a change, and holds the adjacent
/// rod segment's orientation when asked. A dynamic attachment to a dynamic body couples each
/// particle and its anchor on the body two-way. In ropes every pinned particle also tethers the
/// rest of its chain: no particle may get further from it than their rest distance along the
/// chain, which keeps long ropes from stretching under heavy loads despite a single iteration
/// (rods solve their edges exactly and need no tethers). In
/// contacts with dynamic bodies the particles of pinned chains count heavier (mass scaling).
class AttachmentSolver {
public:
    /// Create an inert attachment of an actor.
    AttachmentId Create(ActorId actor);
    /// Remove an attachment.
    void Destroy(AttachmentId id);
    /// Remove every attachment of an actor.
    void DestroyAll(ActorId actor);
    /// The record behind an id, or null.
    AttachmentRecord* Find(AttachmentId id);
    /// The record behind an id, or null (read only).
    const AttachmentRecord* Find(AttachmentId id) const;
    /// Bind again at the next step (after any change of group, type, target or particles).
    void Unbind(AttachmentRecord& a);
    /// Unbind every attachment of an actor.
    void UnbindActor(ActorId actor);
    /// The tethers must be rebuilt (particles moved, segments torn, attachments changed).
    void MarkDirty() { tethersDirty_ = true; }

    /// Bind what needs binding, pin particles, and rebuild tethers when dirty.
    void Prepare(ParticleArrays& p, SegmentArrays& s, std::vector<ActorRecord>& actors);
    /// Place pinned particles and held orientations at fraction alpha of the step.
    void ApplyPins(ParticleArrays& p, SegmentArrays& s, const std::vector<ActorRecord>& actors, float alpha);
    /// One iteration of the two-way body attachments.
    void SolveDynamic(ParticleArrays& p, const std::vector<ActorRecord>& actors, BodyCoupling& bodies,
                      float h);
    /// One iteration of the tethers. With loads (one float per segment plus one, zeroed), each
    /// tether's pull (mass times length) is added to the segments between pin and particle as a
    /// difference array: the prefix sum over a chain is the load each segment carried.
    void SolveTethers(ParticleArrays& p, float* loads = nullptr);
    /// Number of tethers in use.
    int TetherCount() const { return tetherCount_; }
    /// Remember the targets' poses as the next step's start.
    void EndStep();

private:
    bool Usable(const AttachmentRecord& a, const std::vector<ActorRecord>& actors) const;
    static bool PinsParticles(const AttachmentRecord& a);
    static void TargetPose(const AttachmentRecord& a, glm::vec3& pos, glm::quat& rot);
    void Bind(AttachmentRecord& a, const ParticleArrays& p, const SegmentArrays& s, const ActorRecord& actor);
    void BuildTethers(const ParticleArrays& p, const SegmentArrays& s,
                      const std::vector<ActorRecord>& actors);

    std::vector<AttachmentRecord> records_;
    std::vector<uint32_t> free_;
    // The tethers of one pin to a run of neighbouring particles on one side of it: particles
    // first .. first + count - 1, their lengths at tetherLength_[length ..]. The particles of a
    // run touch nothing but themselves, so a run is one batch.
    struct TetherRun {
        int anchor;
        int first;
        int count;
        int length;
        int segmentShift;  // global segment of global particle i: i + segmentShift
        bool descending;   // the run was laid out walking away from the pin towards lower indices
        int chainFirst;    // the chain's particles: chainFirst .. chainEnd - 1
        int chainEnd;
    };
    void AddTether(int anchor, int particle, float length, int segmentShift, bool descending, int chainFirst,
                   int chainEnd);

    std::vector<TetherRun> tetherRuns_;
    std::vector<int> supported_;  // particles chained to a pin (mass-scaled in body contacts)
    std::vector<float> tetherLength_;
    std::vector<float> lengthScratch_;  // the lengths while the padded layout is built
    int tetherCount_ = 0;
    bool tethersDirty_ = true;
};

}  // namespace rc
