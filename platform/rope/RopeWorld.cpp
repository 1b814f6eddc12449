/*
 * Keeps every rod and rope in shared flat particle and segment arrays, where an actor owns one
 * contiguous range of each, and advances them all together. Building or removing an actor moves
 * ranges, so each such change also drops the contact pairs and marks the attachments for
 * preparation. A step runs BeginStep, then the sub-steps, then EndStep. Each sub-step predicts
 * motion, applies pins, solves chains, dynamic attachments and contacts, then tethers, and ends
 * with a velocity pass that may already predict the next one. predictedH_ carries that state
 * between calls, and tension gathered in the sub-steps decides in EndStep which ropes tear.
 */
#include "platform/rope/RopeWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/rope/ChainSolver.h"

namespace rc {

RopeWorld::RopeWorld() = default;
RopeWorld::~RopeWorld() = default;

// Resolves a handle only while its slot is alive and the generations match, so an id kept after
// its actor was destroyed yields null even when the slot has been reused.
ActorRecord* RopeWorld::Find(ActorId id) {
    if (!id.IsValid() || id.index >= actors_.size()) return nullptr;
    ActorRecord& a = actors_[id.index];
    return a.alive && a.generation == id.generation ? &a : nullptr;
}

const ActorRecord* RopeWorld::Find(ActorId id) const {
    // The cast is harmless because the non-const lookup writes nothing.
    return const_cast<RopeWorld*>(this)->Find(id);
}

ActorId RopeWorld::CreateActor(ActorKind kind) {
    uint32_t index;
    if (!freeActors_.empty()) {
        index = freeActors_.back();
        freeActors_.pop_back();
    } else {
        index = static_cast<uint32_t>(actors_.size());
        actors_.emplace_back();
    }
    ActorRecord& a = actors_[index];
    // The generation must survive the reset below: a fresh ActorRecord starts at 1, which would
    // let an old id match again. A slot freed once carries 2, so the handle with generation 1 no
    // longer resolves.
    const uint32_t gen = a.generation;
    a = ActorRecord{};
    a.generation = gen;
    a.alive = true;
    a.kind = kind;
    a.particleOffset = particles_.Size();
    a.segmentOffset = segments_.Size();
    return ActorId{index, gen};
}

void RopeWorld::DestroyActor(ActorId id) {
    ActorRecord* a = Find(id);
    if (!a) return;
    RemoveParticles(*a);
    attachments_.DestroyAll(id);
    a->alive = false;
    a->blueprint.reset();
    // Bumping the generation makes all outstanding ids for this slot miss in Find before the slot
    // is offered for reuse.
    ++a->generation;
    freeActors_.push_back(id.index);
}

// Has to run after any change to solver indices, segment connectivity or the set of simulated
// actors, since the helpers keep data derived from them between calls.
void RopeWorld::LayoutChanged() {
    contacts_.Invalidate();
    self_.Invalidate();
    attachments_.MarkDirty();
}

// Remove the actor's particle and segment ranges, closing the gap so that every actor stays
// contiguous; later actors' offsets and solver indices shift down.
void RopeWorld::RemoveParticles(ActorRecord& a) {
    // With 10 particles and an actor holding 4 from offset 3, the tail is 10 - 7 = 3: particles 7
    // to 9 move down to 3 and the arrays shrink to 6. An actor that began at 7 then begins at 3,
    // and its solver indices drop by 4.
    const int pOff = a.particleOffset, pCount = a.particleCount;
    const int sOff = a.segmentOffset, sCount = a.segmentCount;
    const int pTail = particles_.Size() - (pOff + pCount);
    const int sTail = segments_.Size() - (sOff + sCount);
    if (pCount > 0 && pTail > 0) particles_.MoveDown(pOff + pCount, pOff, pTail);
    if (sCount > 0 && sTail > 0) segments_.MoveDown(sOff + sCount, sOff, sTail);
    particles_.Resize(particles_.Size() - pCount);
    segments_.Resize(segments_.Size() - sCount);
    for (ActorRecord& other : actors_) {
        if (!other.alive || &other == &a) continue;
        if (pCount > 0 && other.particleCount > 0 && other.particleOffset > pOff) {
            other.particleOffset -= pCount;
            for (int& idx : other.solverIndices) idx -= pCount;
        }
        if (sCount > 0 && other.segmentCount > 0 && other.segmentOffset > sOff) other.segmentOffset -= sCount;
    }
    // Leaves a valid empty actor, so the getters and the loops over its counts work without a
    // blueprint.
    a.particleCount = a.segmentCount = 0;
    a.particleOffset = particles_.Size();
    a.segmentOffset = segments_.Size();
    a.solverIndices.clear();
    a.arcLengths.clear();
    a.groupStart.clear();
    a.groupParticles.clear();
    a.restLength = a.totalMass = 0.0f;
    LayoutChanged();
}

// Always removes the old particles first and appends the new ones at the end of the arrays, so the
// actor's solver indices can change even when the same blueprint is set again. A null or empty
// blueprint leaves the actor without particles.
void RopeWorld::SetBlueprint(ActorId id, std::shared_ptr<const LineBlueprint> blueprint,
                             const glm::mat4& placement) {
    ActorRecord* a = Find(id);
    if (!a) return;
    RemoveParticles(*a);
    a->blueprint = std::move(blueprint);
    a->placement = placement;
    ++a->version;
    attachments_.UnbindActor(id);
    if (!a->blueprint || a->blueprint->ParticleCount() == 0) return;
    const LineBlueprint& bp = *a->blueprint;
    const int n = bp.ParticleCount(), segs = bp.SegmentCount();
    const int pOff = particles_.Size(), sOff = segments_.Size();
    a->particleOffset = pOff;
    a->particleCount = n;
    a->segmentOffset = sOff;
    a->segmentCount = segs;
    particles_.Resize(pOff + n);
    segments_.Resize(sOff + segs);
    const glm::quat placeRot = glm::quat_cast(glm::mat3(placement));
    // The cube root of the volume change gives one uniform scale for radii and lengths: axis
    // scales of 1, 2 and 4 have determinant 8 and give 2. The absolute value keeps it positive for
    // mirrored placements.
    const float scale = std::cbrt(std::abs(glm::determinant(glm::mat3(placement))));
    a->solverIndices.resize(n);
    a->arcLengths.resize(n);
    a->totalMass = 0.0f;
    for (int k = 0; k < n; ++k) {
        const int i = pOff + k;
        particles_.positions[i] =
            glm::vec4(glm::vec3(placement * glm::vec4(bp.RestPositions()[k], 1.0f)), 0.0f);
        // Equal current and previous positions mean the actor starts without any implied motion.
        particles_.previous[i] = particles_.positions[i];
        particles_.velocities[i] = glm::vec4(0.0f);
        particles_.baseInvMass[i] = particles_.invMass[i] = 1.0f / bp.Masses()[k];
        particles_.radius[i] = bp.Radii()[k] * scale;
        particles_.filter[i] = bp.Filters()[k];
        particles_.actor[i] = static_cast<int>(id.index);
        a->solverIndices[k] = i;
        a->arcLengths[k] = bp.ArcLengths()[k] * scale;
        // Masses come from the blueprint unscaled, unlike radii and lengths; the sum sets the
        // tearing threshold in Tear.
        a->totalMass += bp.Masses()[k];
    }
    for (int k = 0; k < segs; ++k) {
        const int s = sOff + k;
        segments_.restLength[s] = bp.RestLengths()[k] * scale;
        // A zero-length segment gets an inverse of 0 instead of infinity.
        segments_.invRestLength[s] = segments_.restLength[s] > 0.0f ? 1.0f / segments_.restLength[s] : 0.0f;
        segments_.broken[s] = 0;
        segments_.tension[s] = 0.0f;
        segments_.angularVelocity[s] = glm::vec3(0.0f);
        // Only rods fill the orientation data, which is why GetSegmentOrientation checks the kind
        // before reading it.
        if (bp.IsRod()) {
            segments_.orientation[s] = segments_.previousOrientation[s] = placeRot * bp.RestOrientations()[k];
            segments_.baseInvInertia[s] = segments_.invInertia[s] = 1.0f / bp.RotationalMasses()[k];
            // Rest bends belong to joints between neighbouring segments, so there is one fewer
            // than there are segments.
            if (k + 1 < segs) segments_.restDarboux[s] = bp.RestDarboux()[k];
        }
    }
    // Groups are flattened into one index list with start offsets. Groups of 2 and 3 particles
    // give starts 0, 2, 5; the closing entry lets the last group's end be read like any other.
    a->groupStart.clear();
    a->groupParticles.clear();
    for (const ParticleGroup& g : bp.Groups()) {
        a->groupStart.push_back(static_cast<int>(a->groupParticles.size()));
        a->groupParticles.insert(a->groupParticles.end(), g.particleIndices.begin(), g.particleIndices.end());
    }
    a->groupStart.push_back(static_cast<int>(a->groupParticles.size()));
    a->restLength = bp.RestLength() * scale;
    LayoutChanged();
}

std::shared_ptr<const LineBlueprint> RopeWorld::GetBlueprint(ActorId id) const {
    const ActorRecord* a = Find(id);
    return a ? a->blueprint : nullptr;
}

void RopeWorld::SetEnabled(ActorId id, bool enabled) {
    ActorRecord* a = Find(id);
    if (!a || a->enabled == enabled) return;
    a->enabled = enabled;
    if (enabled) {
        // Simulated from now on, starting at rest where it stands.
        std::fill_n(particles_.velocities.begin() + a->particleOffset, a->particleCount, glm::vec4(0.0f));
        std::fill_n(segments_.angularVelocity.begin() + a->segmentOffset, a->segmentCount, glm::vec3(0.0f));
        // The attachments bind again at the next step, so the group is held from where it stands
        // now and not by offsets captured before the actor was disabled.
        attachments_.UnbindActor(id);
    }
    LayoutChanged();
}

bool RopeWorld::IsEnabled(ActorId id) const {
    const ActorRecord* a = Find(id);
    return a && a->enabled;
}

// The generated setters ignore ids that no longer resolve, and the getters return the given
// fallback for them.
#define RC_ACTOR_SETTER(Name, field, Type)               \
    void RopeWorld::Name(ActorId id, Type value) {       \
        if (ActorRecord* a = Find(id)) a->field = value; \
    }
#define RC_ACTOR_GETTER(Name, field, Type, fallback) \
    Type RopeWorld::Name(ActorId id) const {         \
        const ActorRecord* a = Find(id);             \
        return a ? a->field : fallback;              \
    }
RC_ACTOR_SETTER(SetSurfaceCollisions, surfaceCollisions, bool)
RC_ACTOR_GETTER(GetSurfaceCollisions, surfaceCollisions, bool, false)
RC_ACTOR_SETTER(SetSelfCollisions, selfCollisions, bool)
RC_ACTOR_GETTER(GetSelfCollisions, selfCollisions, bool, false)
RC_ACTOR_SETTER(SetMaxBending, maxBending, float)
RC_ACTOR_GETTER(GetMaxBending, maxBending, float, 0.0f)
RC_ACTOR_SETTER(SetBendCompliance, bendCompliance, float)
RC_ACTOR_SETTER(SetStretchCompliance, stretchCompliance, float)
RC_ACTOR_SETTER(SetFriction, friction, float)
RC_ACTOR_SETTER(SetPinnedContactScale, pinnedContactScale, float)
RC_ACTOR_SETTER(SetTearingEnabled, tearing, bool)
RC_ACTOR_GETTER(GetTearingEnabled, tearing, bool, false)
RC_ACTOR_SETTER(SetTearRate, tearRate, int)
RC_ACTOR_GETTER(GetTearRate, tearRate, int, 0)
RC_ACTOR_SETTER(SetTearResistance, tearResistance, float)
RC_ACTOR_GETTER(GetTearResistance, tearResistance, float, 0.0f)
RC_ACTOR_GETTER(GetRestLength, restLength, float, 0.0f)
#undef RC_ACTOR_SETTER
#undef RC_ACTOR_GETTER

std::span<const int> RopeWorld::GetSolverIndices(ActorId id) const {
    // The span views the record's own vector: SetBlueprint or destroying this actor invalidates
    // it, and removing an actor stored earlier in the arrays rewrites its values.
    const ActorRecord* a = Find(id);
    if (!a) return {};
    return a->solverIndices;
}

std::span<const float> RopeWorld::GetRestArcLengths(ActorId id) const {
    const ActorRecord* a = Find(id);
    if (!a) return {};
    return a->arcLengths;
}

std::optional<RopeElement> RopeWorld::GetElementAt(ActorId id, float mu) const {
    const ActorRecord* a = Find(id);
    if (!a || a->segmentCount == 0) return std::nullopt;
    const float target = std::clamp(mu, 0.0f, 1.0f) * a->restLength;
    // Segment k spans arc lengths [arc[k], arc[k + 1]].
    auto it = std::upper_bound(a->arcLengths.begin() + 1, a->arcLengths.end(), target);
    // With arc lengths 0, 1, 2, 3 and mu 0.5 the target is 1.5; the first larger entry is at index
    // 2, so k is 1. At mu 1 the search hits the end and gives 3, which is clamped to the last
    // segment, 2.
    int k = std::min(static_cast<int>(it - a->arcLengths.begin()) - 1, a->segmentCount - 1);
    k = std::max(k, 0);
    // Widens outwards from k until it meets an intact segment, trying the lower side first: if 4
    // is torn and 3 and 5 are whole, 3 is returned. A fully torn rope yields no element.
    for (int d = 0; d < a->segmentCount; ++d) {
        for (int c : {k - d, k + d}) {
            if (c < 0 || c >= a->segmentCount || segments_.broken[a->segmentOffset + c]) continue;
            return RopeElement{a->particleOffset + c, a->particleOffset + c + 1, c};
        }
    }
    return std::nullopt;
}

int RopeWorld::GetElementCount(ActorId id) const {
    const ActorRecord* a = Find(id);
    return a ? a->segmentCount - GetTornCount(id) : 0;
}

int RopeWorld::GetTornCount(ActorId id) const {
    const ActorRecord* a = Find(id);
    if (!a) return 0;
    int torn = 0;
    for (int k = 0; k < a->segmentCount; ++k) torn += segments_.broken[a->segmentOffset + k] ? 1 : 0;
    return torn;
}

bool RopeWorld::IsSegmentTorn(ActorId id, int k) const {
    const ActorRecord* a = Find(id);
    return a && k >= 0 && k < a->segmentCount && segments_.broken[a->segmentOffset + k];
}

glm::quat RopeWorld::GetSegmentOrientation(ActorId id, int k) const {
    const ActorRecord* a = Find(id);
    if (!a || a->kind != ActorKind::Rod || k < 0 || k >= a->segmentCount) return glm::quat(1, 0, 0, 0);
    return segments_.orientation[a->segmentOffset + k];
}

AttachmentId RopeWorld::CreateAttachment(ActorId actor) {
    return attachments_.Create(actor);
}
void RopeWorld::DestroyAttachment(AttachmentId id) {
    attachments_.Destroy(id);
}

// Group, type, orientation flag and target all shape the captured binding, so each of these
// setters unbinds and the offsets are taken anew.
void RopeWorld::SetAttachmentGroup(AttachmentId id, int group) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->group = group;
        attachments_.Unbind(*a);
    }
}

void RopeWorld::SetAttachmentType(AttachmentId id, AttachmentType type) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->type = type;
        attachments_.Unbind(*a);
    }
}

void RopeWorld::SetAttachmentOrientation(AttachmentId id, bool on) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->orientation = on;
        attachments_.Unbind(*a);
    }
}

void RopeWorld::SetAttachmentTarget(AttachmentId id, const AttachmentTarget& target) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->target = target;
        a->hasTarget = true;
        attachments_.Unbind(*a);
    }
}

void RopeWorld::ClearAttachmentTarget(AttachmentId id) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->hasTarget = false;
        // Resetting the whole target also drops the body pointer, so the record does not hold on
        // to a body after being cleared.
        a->target = AttachmentTarget{};
        attachments_.Unbind(*a);
    }
}

// Changes the pose without unbinding, so the captured offsets stay and carry the group along. The
// target's body, if one is set, is left as it was.
void RopeWorld::MoveAttachmentTarget(AttachmentId id, const glm::vec3& position, const glm::quat& rotation) {
    if (AttachmentRecord* a = attachments_.Find(id)) {
        a->target.position = position;
        a->target.rotation = rotation;
    }
}

ColliderId RopeWorld::AddCollider(PhysicsCollider* collider, uint32_t filter) {
    return contacts_.Add(collider, filter);
}
void RopeWorld::RemoveCollider(ColliderId id) {
    contacts_.Remove(id);
}

void RopeWorld::BeginStep(float dt, int substeps) {
    if (predictedH_ > 0.0f) UndoPrediction();  // the last step was never closed
    dt_ = dt;
    // At least one sub-step, because the count is a divisor here and in Substep.
    substeps_ = std::max(1, substeps);
    substepIndex_ = 0;
    inStep_ = true;
    attachments_.Prepare(particles_, segments_, actors_);
    // Chains are prepared for the length of a sub-step, not of the step: 0.02 in 4 sub-steps
    // prepares for 0.005. Substep should therefore be called with that same length.
    for (ActorRecord& a : actors_)
        if (a.alive && a.enabled)
            ChainSolver::PrepareStep(particles_, segments_, a, dt / static_cast<float>(substeps_));
    contacts_.BeginStep(particles_, segments_, actors_, dt);
    self_.BeginStep(particles_, actors_, dt);
}

void RopeWorld::Substep(float h) {
    // A sub-step called outside a step opens one of a single sub-step; the step then stays open
    // until EndStep.
    if (!inStep_) BeginStep(h, 1);
    // Opens the exchange with rigid bodies that the dynamic attachments and contacts below work
    // through; Commit closes it once both have been solved.
    bodies_.Begin(h);
    // Fraction of the step reached at the end of this sub-step, used to place the pins: 4
    // sub-steps give 0.25, 0.5, 0.75 and 1. It is capped at 1 below in case extra sub-steps are
    // run.
    const float alpha = static_cast<float>(substepIndex_ + 1) / static_cast<float>(substeps_);
    // Parity of the sub-step counted across steps, so rod solves keep alternating over step
    // borders: with 3 sub-steps, step 0 uses 0, 1, 2 and step 1 goes on with 3, which is odd.
    const bool reverse = ((stepCounter_ * static_cast<uint32_t>(substeps_) + substepIndex_) & 1u) != 0;
    // The last sub-step of the same length predicted this one already.
    if (predictedH_ != h) {
        // A prediction made for another length is taken back first, otherwise the chains would be
        // moved ahead twice.
        if (predictedH_ > 0.0f) UndoPrediction();
        for (const ActorRecord& a : actors_)
            if (a.alive && a.enabled && a.particleCount > 0)
                ChainSolver::Predict(particles_, segments_, a, gravity_, h, damping_);
    }
    // The prediction is used up from here on; leaving the length set would make a later
    // UndoPrediction revert solved positions.
    predictedH_ = 0.0f;
    attachments_.ApplyPins(particles_, segments_, actors_, std::min(alpha, 1.0f));
    for (const ActorRecord& a : actors_) {
        if (!a.alive || !a.enabled || a.particleCount == 0) continue;
        if (a.kind == ActorKind::Rod)
            ChainSolver::SolveRod(particles_, segments_, a, reverse, &rodScratch_);
        else
            ChainSolver::SolveRope(particles_, segments_, a, h, &chainScratch_);
    }
    attachments_.SolveDynamic(particles_, actors_, bodies_, h);
    self_.Solve(particles_);
    contacts_.Solve(particles_, segments_, actors_, bodies_, h);
    // Last, so a pinned chain ends every sub-step within reach of its pins. Tearing ropes also
    // count the load their pins' tethers carry as tension.
    bool tearing = false;
    for (const ActorRecord& a : actors_) tearing = tearing || (a.alive && a.enabled && a.tearing);
    if (tearing) {
        // One entry more than there are segments, so a change in load can also be written just
        // past the last segment.
        tetherLoads_.assign(segments_.Size() + 1, 0.0f);
        attachments_.SolveTethers(particles_, tetherLoads_.data());
        // Dividing by the squared sub-step length turns the solver's multipliers into forces; h =
        // 0.005 gives a factor of 40000.
        const float invH2 = 1.0f / (h * h);
        for (const ActorRecord& a : actors_) {
            if (!a.alive || !a.enabled || !a.tearing) continue;
            float load = 0.0f;
            for (int k = 0; k < a.segmentCount; ++k) {
                const int s = a.segmentOffset + k;
                // The entries are changes in load, summed along the chain: 0, 5, 0, -5 becomes
                // loads of 0, 5, 5, 0. The sum restarts at zero for each actor.
                load += tetherLoads_[s];
                // Keeps the peak over all sub-steps, so a short jerk still counts when Tear
                // compares it.
                segments_.tension[s] = std::max(segments_.tension[s], load * invH2);
            }
        }
    } else {
        attachments_.SolveTethers(particles_);
    }
    // Within a step, the velocity pass also predicts the next sub-step.
    const bool predictNext = substepIndex_ + 1 < substeps_;
    for (const ActorRecord& a : actors_)
        if (a.alive && a.enabled && a.particleCount > 0)
            ChainSolver::SolveEdgesAndMove(particles_, segments_, a, gravity_, h, damping_, predictNext,
                                           &rodScratch_);
    // Tells the next Substep that it may skip Predict. The last sub-step of a step leaves this at
    // 0, so positions read between steps are solved ones.
    if (predictNext) predictedH_ = h;
    bodies_.Commit();
    ++substepIndex_;
}

void RopeWorld::UndoPrediction() {
    for (const ActorRecord& a : actors_)
        if (a.alive && a.enabled && a.particleCount > 0) ChainSolver::UndoPredict(particles_, segments_, a);
    predictedH_ = 0.0f;
}

void RopeWorld::EndStep() {
    // A step closed early leaves the chains where its last sub-step put them.
    if (predictedH_ > 0.0f) UndoPrediction();
    Tear();
    contacts_.EndStep(dt_);
    attachments_.EndStep();
    // Feeds the parity in Substep that alternates the rod solve direction.
    ++stepCounter_;
    inStep_ = false;
}

void RopeWorld::Step(float dt, int substeps) {
    const int n = std::max(1, substeps);
    BeginStep(dt, n);
    // The same quotient is passed each time, so the exact comparison with predictedH_ matches and
    // only the first sub-step calls Predict.
    for (int s = 0; s < n; ++s) Substep(dt / static_cast<float>(n));
    EndStep();
}

// Tear the most strained rope segments whose tension exceeds the actor's threshold.
void RopeWorld::Tear() {
    // Without gravity the threshold would be zero and the slightest tension would tear a rope, so
    // a standard weight is used instead.
    const float g = glm::length(gravity_) > 0.0f ? glm::length(gravity_) : 9.81f;
    bool torn = false;
    for (const ActorRecord& a : actors_) {
        if (!a.alive || !a.enabled || !a.tearing || a.kind != ActorKind::Rope || a.segmentCount == 0)
            continue;
        // A resistance of 2 on a rope of mass 0.5 under 9.81 tears above 2 x 0.5 x 9.81 = 9.81
        // newtons.
        const float threshold = a.tearResistance * a.totalMass * g;
        tearScratch_.clear();
        for (int k = 0; k < a.segmentCount; ++k) {
            const int s = a.segmentOffset + k;
            if (!segments_.broken[s] && segments_.tension[s] > threshold) tearScratch_.push_back(s);
        }
        const int rate = std::max(1, a.tearRate);
        // Only the first rate entries need ordering: with a rate of 1 and three overloaded
        // segments, just the one under the highest tension tears in this step.
        if (static_cast<int>(tearScratch_.size()) > rate) {
            std::partial_sort(tearScratch_.begin(), tearScratch_.begin() + rate, tearScratch_.end(),
                              [&](int x, int y) { return segments_.tension[x] > segments_.tension[y]; });
            tearScratch_.resize(rate);
        }
        // A torn segment stays torn until SetBlueprint rebuilds the actor.
        for (int s : tearScratch_) segments_.broken[s] = 1;
        torn = torn || !tearScratch_.empty();
    }
    // Peaks are per step, so they are cleared for all segments once the comparison is done.
    std::fill(segments_.tension.begin(), segments_.tension.end(), 0.0f);
    // Tearing moves no indices, but it changes which particles are connected, so pairs and
    // attachment data built on the old chain have to go.
    if (torn) LayoutChanged();
}

}  // namespace rc
