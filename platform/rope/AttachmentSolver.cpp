/*
 * Ties groups of rope and rod particles to targets, either by pinning them or by a two-way pull
 * between particle and dynamic body. Prepare comes first: it restores the inverse masses, binds
 * new or outdated attachments, gives pinned particles zero inverse mass and rebuilds the tethers
 * when they are marked dirty. ApplyPins, SolveDynamic and SolveTethers then move particles using
 * those bindings. EndStep records where the targets stand, so that the next ApplyPins can
 * interpolate from there.
 */
#include "platform/rope/AttachmentSolver.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsBody.h"
#include "platform/rope/ChainKernels.h"
#include "platform/rope/RopeMath.h"

namespace rc {
namespace {

using ropemath::AddXyz;
using ropemath::SetXyz;
using ropemath::Xyz;

}  // namespace

AttachmentId AttachmentSolver::Create(ActorId actor) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    AttachmentRecord& r = records_[index];
    // The reset clears what the slot's last owner left but carries the generation over, so ids
    // from before the Destroy stay invalid. A slot freed at generation 4 comes back as generation
    // 5, and Find rejects an old id holding 4.
    const uint32_t gen = r.generation;
    r = AttachmentRecord{};
    r.generation = gen;
    r.alive = true;
    r.actor = actor;
    return AttachmentId{index, gen};
}

void AttachmentSolver::Destroy(AttachmentId id) {
    AttachmentRecord* r = Find(id);
    if (!r) return;
    r->alive = false;
    ++r->generation;
    free_.push_back(id.index);
    tethersDirty_ = true;
}

void AttachmentSolver::DestroyAll(ActorId actor) {
    for (uint32_t i = 0; i < records_.size(); ++i)
        if (records_[i].alive && records_[i].actor == actor) Destroy(AttachmentId{i, records_[i].generation});
}

AttachmentRecord* AttachmentSolver::Find(AttachmentId id) {
    if (id.index >= records_.size()) return nullptr;
    AttachmentRecord& r = records_[id.index];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

const AttachmentRecord* AttachmentSolver::Find(AttachmentId id) const {
    return const_cast<AttachmentSolver*>(this)->Find(id);
}

void AttachmentSolver::Unbind(AttachmentRecord& a) {
    a.bound = false;
    tethersDirty_ = true;
}

void AttachmentSolver::UnbindActor(ActorId actor) {
    for (AttachmentRecord& r : records_)
        if (r.alive && r.actor == actor) Unbind(r);
}

bool AttachmentSolver::Usable(const AttachmentRecord& a, const std::vector<ActorRecord>& actors) const {
    if (!a.alive || !a.hasTarget || a.group < 0 || a.actor.index >= actors.size()) return false;
    const ActorRecord& r = actors[a.actor.index];
    // The slot may hold a newer actor, which the generation check rules out. Group g spans
    // groupStart[g] to groupStart[g + 1], so the entry after it must exist too.
    return r.alive && r.generation == a.actor.generation && r.enabled && r.particleCount > 0 &&
           a.group + 1 < static_cast<int>(r.groupStart.size());
}

// Pinned particles follow their target and give nothing back. That covers the Static type, targets
// without a body, and bodies that a push could not move; what remains goes through SolveDynamic.
bool AttachmentSolver::PinsParticles(const AttachmentRecord& a) {
    if (a.type == AttachmentType::Static || !a.target.body) return true;
    return a.target.body->Type() != BodyType::Dynamic || a.target.body->InverseMass() <= 0.0f;
}

void AttachmentSolver::TargetPose(const AttachmentRecord& a, glm::vec3& pos, glm::quat& rot) {
    if (a.target.body) {
        pos = a.target.body->CenterOfMass();
        rot = a.target.body->Rotation();
        return;
    }
    pos = a.target.position;
    rot = a.target.rotation;
}

// Records where the group sits relative to the target at this moment, in the target's frame, so a
// target that has not moved leaves the particles in place. The particle indices kept are local to
// the actor.
void AttachmentSolver::Bind(AttachmentRecord& a, const ParticleArrays& p, const SegmentArrays& s,
                            const ActorRecord& actor) {
    a.particles.assign(actor.groupParticles.begin() + actor.groupStart[a.group],
                       actor.groupParticles.begin() + actor.groupStart[a.group + 1]);
    glm::vec3 pos;
    glm::quat rot;
    TargetPose(a, pos, rot);
    const glm::quat inv = glm::conjugate(rot);
    a.localOffsets.clear();
    for (int local : a.particles)
        a.localOffsets.push_back(inv * (Xyz(p.positions[actor.particleOffset + local]) - pos));
    a.segment = -1;
    if (actor.kind == ActorKind::Rod && actor.segmentCount > 0 && !a.particles.empty()) {
        const int first = a.particles.front();
        // A rod's last particle can have no segment of its own number and then takes the last one:
        // with 5 segments, particle 5 uses segment 4.
        a.segment = first < actor.segmentCount ? first : actor.segmentCount - 1;
        a.localRotation = inv * s.orientation[actor.segmentOffset + a.segment];
    }
    a.startPosition = pos;
    a.startRotation = rot;
    a.bound = true;
    a.boundVersion = actor.version;
    tethersDirty_ = true;
}

void AttachmentSolver::Prepare(ParticleArrays& p, SegmentArrays& s, std::vector<ActorRecord>& actors) {
    // Pins write zeros into the working arrays, so each call begins again from the base values;
    // otherwise a released particle would stay immovable.
    for (const ActorRecord& r : actors) {
        if (!r.alive) continue;
        std::copy_n(p.baseInvMass.begin() + r.particleOffset, r.particleCount,
                    p.invMass.begin() + r.particleOffset);
        std::copy_n(s.baseInvInertia.begin() + r.segmentOffset, r.segmentCount,
                    s.invInertia.begin() + r.segmentOffset);
    }
    for (AttachmentRecord& a : records_) {
        if (!Usable(a, actors)) continue;
        const ActorRecord& actor = actors[a.actor.index];
        if (!a.bound || a.boundVersion != actor.version) Bind(a, p, s, actor);
        if (!PinsParticles(a)) continue;
        for (int local : a.particles) p.invMass[actor.particleOffset + local] = 0.0f;
        if (a.orientation && a.segment >= 0) s.invInertia[actor.segmentOffset + a.segment] = 0.0f;
    }
    // Runs after the pins are zeroed, because BuildTethers tells pinned particles by their inverse
    // mass.
    if (tethersDirty_) BuildTethers(p, s, actors);
    // Mass scaling: a chain hanging from pins answers a body's push with the support of its
    // pins, which one iteration cannot carry along the chain, so its particles count heavier.
    p.contactInvMass = p.invMass;
    // A particle between two pins is listed twice; computing from invMass instead of scaling in
    // place applies the factor once. A scale of 0.25 makes it count four times as heavy.
    for (int i : supported_) p.contactInvMass[i] = p.invMass[i] * actors[p.actor[i]].pinnedContactScale;
}

void AttachmentSolver::AddTether(int anchor, int particle, float length, int segmentShift, bool descending,
                                 int chainFirst, int chainEnd) {
    // Runs hold ascending particles; a run walked downwards grows at its front.
    if (!tetherRuns_.empty()) {
        TetherRun& r = tetherRuns_.back();
        if (r.anchor == anchor && r.descending == descending && r.segmentShift == segmentShift) {
            if (!descending && particle == r.first + r.count) {
                ++r.count;
                tetherLength_.push_back(length);
                return;
            }
            if (descending && particle == r.first - 1) {
                --r.first;
                ++r.count;
                // Only the last run grows, so its lengths end the array and the insert shifts no
                // other run's. Anchor 5 with particle 4, then 3, gives first 3, count 2 and the
                // lengths of 3 and 4 in that order.
                tetherLength_.insert(tetherLength_.begin() + r.length, length);
                return;
            }
        }
    }
    tetherRuns_.push_back({anchor, particle, 1, static_cast<int>(tetherLength_.size()), segmentShift,
                           descending, chainFirst, chainEnd});
    tetherLength_.push_back(length);
}

void AttachmentSolver::BuildTethers(const ParticleArrays& p, const SegmentArrays& s,
                                    const std::vector<ActorRecord>& actors) {
    tetherRuns_.clear();
    supported_.clear();
    tetherLength_.clear();
    for (const AttachmentRecord& a : records_) {
        if (!Usable(a, actors) || !a.bound || !PinsParticles(a)) continue;
        const ActorRecord& actor = actors[a.actor.index];
        const int shift = actor.segmentOffset - actor.particleOffset;
        for (int local : a.particles) {
            const int anchor = actor.particleOffset + local;
            auto add = [&](int j, bool descending) {
                const int gj = actor.particleOffset + j;
                // Other pinned particles get no tether, but the walk goes on past them; the gap
                // starts a new run.
                if (p.invMass[gj] <= 0.0f) return;
                supported_.push_back(gj);
                // Rod edges are solved exactly already; only ropes need tethers.
                if (actor.kind != ActorKind::Rope) return;
                // The length is the distance along the chain between the two, the farthest they
                // can be apart without stretching it.
                AddTether(anchor, gj, std::abs(actor.arcLengths[j] - actor.arcLengths[local]), shift,
                          descending, actor.particleOffset, actor.particleOffset + actor.particleCount);
            };
            // Both walks stop at a broken segment, beyond which the pin holds nothing. Segment j
            // joins particles j and j + 1, hence j going down and j - 1 going up.
            for (int j = local - 1; j >= 0 && !s.broken[actor.segmentOffset + j]; --j) add(j, true);
            for (int j = local + 1; j < actor.particleCount && !s.broken[actor.segmentOffset + j - 1]; ++j)
                add(j, false);
        }
    }
    // Each run's lengths between zeros, so the batches may read past both ends of a run.
    std::vector<float>& padded = lengthScratch_;
    padded.assign(chainkernels::kTetherLengthPad, 0.0f);
    tetherCount_ = 0;
    for (TetherRun& r : tetherRuns_) {
        const int at = static_cast<int>(padded.size());
        padded.insert(padded.end(), tetherLength_.begin() + r.length,
                      tetherLength_.begin() + r.length + r.count);
        padded.insert(padded.end(), chainkernels::kTetherLengthPad, 0.0f);
        r.length = at;
        tetherCount_ += r.count;
    }
    tetherLength_.swap(padded);
    tethersDirty_ = false;
}

void AttachmentSolver::ApplyPins(ParticleArrays& p, SegmentArrays& s, const std::vector<ActorRecord>& actors,
                                 float alpha) {
    for (const AttachmentRecord& a : records_) {
        if (!Usable(a, actors) || !a.bound || !PinsParticles(a)) continue;
        const ActorRecord& actor = actors[a.actor.index];
        glm::vec3 pos;
        glm::quat rot;
        if (a.target.body) {
            TargetPose(a, pos, rot);
        } else {
            // Targets without a body are interpolated from the start pose: moving from x = 0 to 1,
            // alpha 0.25 places them at 0.25. Bodies are taken at their current pose.
            pos = glm::mix(a.startPosition, a.target.position, alpha);
            rot = glm::slerp(a.startRotation, a.target.rotation, alpha);
        }
        for (size_t k = 0; k < a.particles.size(); ++k)
            SetXyz(p.positions[actor.particleOffset + a.particles[k]], pos + rot * a.localOffsets[k]);
        if (a.orientation && a.segment >= 0)
            s.orientation[actor.segmentOffset + a.segment] = rot * a.localRotation;
    }
}

void AttachmentSolver::SolveDynamic(ParticleArrays& p, const std::vector<ActorRecord>& actors,
                                    BodyCoupling& bodies, float) {
    for (const AttachmentRecord& a : records_) {
        if (!Usable(a, actors) || !a.bound || PinsParticles(a)) continue;
        const ActorRecord& actor = actors[a.actor.index];
        const int b = bodies.Acquire(a.target.body);
        for (size_t k = 0; k < a.particles.size(); ++k) {
            const int i = actor.particleOffset + a.particles[k];
            // The body's pose is read again for each particle, since ApplyImpulse for the one
            // before may have changed it.
            const glm::vec3 anchor = bodies.Position(b) + bodies.Rotation(b) * a.localOffsets[k];
            const glm::vec3 d = Xyz(p.positions[i]) - anchor;
            const float c = glm::length(d);
            if (c < 1e-7f) continue;
            const glm::vec3 n = d / c;
            const glm::vec3 r = anchor - bodies.Position(b);
            const float w = p.invMass[i] + bodies.InverseMass(b, r, n);
            if (w <= 0.0f) continue;
            // The gap is shared by inverse mass: c = 0.1 with 1 on each side gives dl = 0.05, so
            // the particle moves 0.05 and the body gets the opposite impulse.
            const float dl = c / w;
            AddXyz(p.positions[i], -n * (dl * p.invMass[i]));
            bodies.ApplyImpulse(b, r, n * dl);
        }
    }
}

namespace {

// One tether: pull particle x back within length of the anchor.
// Returns the load the tether carried (mass times length).
inline float Tether(glm::vec4& x, ropemath::V4 anchor, float length, float invMass) {
    const ropemath::V4 xi = ropemath::Load(x);
    const ropemath::V4 d = xi - anchor;
    const float len2 = ropemath::Dot(d, d) + 1e-20f;
    // Branch-free: taut and slack tethers alternate unpredictably along a tight rope.
    const float inv = ropemath::InvSqrt(len2);
    // Zero while slack, negative when taut. At distance 2 with length 1.5 it is -0.25, which moves
    // x by 0.5 toward the anchor.
    const float pull = std::min(length * inv, 1.0f) - 1.0f;
    ropemath::Store(x, xi + d * pull);
    return -pull * len2 * inv / invMass;
}

}  // namespace

// Without loads the runs go to the batched kernels; with loads each tether is solved by itself,
// because the load it carried has to be recorded.
void AttachmentSolver::SolveTethers(ParticleArrays& p, float* loads) {
    glm::vec4* x = p.positions.data();
    const float* lengths = tetherLength_.data();
    for (size_t ri = 0; ri < tetherRuns_.size(); ++ri) {
        const TetherRun& r = tetherRuns_[ri];
        const float* length = lengths + r.length;
        if (!loads) {
            // A chain pinned at both ends has two runs over the same particles: one pass.
            const TetherRun* next = ri + 1 < tetherRuns_.size() ? &tetherRuns_[ri + 1] : nullptr;
            const int before = r.first - r.chainFirst, after = r.chainEnd - (r.first + r.count);
            if (next && next->first == r.first && next->count == r.count) {
                chainkernels::Tethers2(x + r.first, r.count, length, x[r.anchor], lengths + next->length,
                                       x[next->anchor], before, after);
                ++ri;
                continue;
            }
            chainkernels::Tethers(x + r.first, r.count, length, x[r.anchor], before, after);
            continue;
        }
        // With loads, in the order the run was laid out (the sums at the pin's segment keep
        // their order).
        for (int n = 0; n < r.count; ++n) {
            const int k = r.descending ? r.count - 1 - n : n;
            const int i = r.first + k;
            const float load = Tether(x[i], ropemath::Load(x[r.anchor]), length[k], p.invMass[i]);
            // Entries mark where a load begins and ends, so a running sum gives the load per
            // segment: a load of 5 between particles 0 and 3 adds 5 at 0 and takes it off at 3,
            // covering segments 0 to 2. The array must reach the entry of the last particle.
            loads[std::min(i, r.anchor) + r.segmentShift] += load;
            loads[std::max(i, r.anchor) + r.segmentShift] -= load;
        }
    }
}

// Attachments of disabled actors are included, so one that becomes usable again does not sweep
// from a pose its target left long ago.
void AttachmentSolver::EndStep() {
    for (AttachmentRecord& a : records_) {
        if (!a.alive || !a.bound) continue;
        TargetPose(a, a.startPosition, a.startRotation);
    }
}

}  // namespace rc
