/*
 * Emits, moves and retires short-lived particles and prepares them for drawing. Play seeds the
 * generator and restarts the cycle clock; each Update then runs Simulate, which first ages and
 * moves the particles already out and then lets AdvanceEmission add new ones. Particles are stored
 * in simulation space, so World ones are converted once at birth and Local ones each time they are
 * read for drawing. The drawing side reads instances from AppendInstances and ribbons from
 * TrailPolyline and TrailStyle, none of which change the simulation.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/Random.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

/// Bursts in data: {"Time": seconds, "Count": particles}.
template <>
struct FieldTraits<ParticleBurst> {
    using Parsed = ParticleBurst;
    static const char* Name() { return "burst"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx);
    static void Apply(ParticleBurst& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const ParticleBurst& m) { return {{"Time", m.Time}, {"Count", m.Count}}; }
};

RC_REGISTER(ParticleSystem, "ParticleSystem") {
    t.Field("Duration", &ParticleSystem::Duration)
        .Field("Looping", &ParticleSystem::Looping)
        .Field("PlayOnAwake", &ParticleSystem::PlayOnAwake)
        .Field("MaxParticles", &ParticleSystem::MaxParticles)
        .Field("StartLifetime", &ParticleSystem::StartLifetime)
        .Field("StartSpeed", &ParticleSystem::StartSpeed)
        .Field("StartSize", &ParticleSystem::StartSize)
        .Field("StartRotation", &ParticleSystem::StartRotation)
        .Field("RotationSpeed", &ParticleSystem::RotationSpeed)
        .Field("StartColor", &ParticleSystem::StartColor)
        .Field("GravityModifier", &ParticleSystem::GravityModifier)
        .Field("Drag", &ParticleSystem::Drag)
        .Field("SimulationSpace", &ParticleSystem::SimulationSpace)
        .Field("EndSize", &ParticleSystem::EndSize)
        .Field("FadeOut", &ParticleSystem::FadeOut)
        .Field("RateOverTime", &ParticleSystem::RateOverTime)
        .Field("Bursts", &ParticleSystem::Bursts)
        .Field("Shape", &ParticleSystem::Shape)
        .Field("Radius", &ParticleSystem::Radius)
        .Field("Angle", &ParticleSystem::Angle)
        .Field("EmitFromShell", &ParticleSystem::EmitFromShell)
        .Field("RenderMode", &ParticleSystem::RenderMode)
        .Field("Material", &ParticleSystem::SharedMaterial)
        .Field("Trails", &ParticleSystem::Trails)
        .Field("TrailMaterial", &ParticleSystem::TrailMaterial)
        .Field("TrailLifetime", &ParticleSystem::TrailLifetime)
        .Field("TrailWidth", &ParticleSystem::TrailWidth)
        .Op("Play", &ParticleSystem::Play)
        .Op("Clear", &ParticleSystem::Clear);
}

// A key left out keeps its default, so an empty object means 10 particles at time 0. Keys other
// than the two known ones are reported as errors, which catches misspellings.
ParticleBurst FieldTraits<ParticleBurst>::Parse(const nlohmann::json& j, ParseContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected a burst {\"Time\": seconds, \"Count\": particles}");
    ParticleBurst b;
    for (const auto& [key, value] : j.items()) {
        PointerScope s(ctx, key);
        if (key == "Time") {
            b.Time = FieldTraits<float>::Parse(value, ctx);
            if (b.Time < 0.0f) ctx.Fail("a burst's time cannot be negative");
        } else if (key == "Count") {
            b.Count = FieldTraits<int>::Parse(value, ctx);
            if (b.Count < 0) ctx.Fail("a burst's count cannot be negative");
        } else {
            ctx.Fail("unknown burst field \"" + key + "\" (Time, Count)");
        }
    }
    return b;
}

namespace {

// Floor for the cycle length. With a length of zero a looping system would take steps of zero in
// AdvanceEmission and never use up the frame time.
constexpr float kMinDuration = 0.01f;

const Material& DefaultParticleMaterial() {
    static const Material m("particle", ShaderKind::Particle, glm::vec4(1.0f));
    return m;
}

float Between(Random& rng, glm::vec2 range) {
    return rng.Range(range.x, range.y);
}

// Drawing z evenly and then an angle spreads directions evenly over the sphere, because bands of
// equal height have equal area. The max keeps rounding from putting a negative number under the
// root.
glm::vec3 RandomDirection(Random& rng) {
    const float z = rng.Range(-1.0f, 1.0f);
    const float phi = rng.Range(0.0f, glm::two_pi<float>());
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

}  // namespace

const Material& ParticleSystem::DrawnMaterial() const {
    return SharedMaterial ? *SharedMaterial : DefaultParticleMaterial();
}

ParticleSystem::~ParticleSystem() {
    LeaveRendering();
}

void ParticleSystem::OnEnable() {
    RenderSystem::Enlist(*this, drawnBy_);
    if (PlayOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A pooled effect comes back empty, ready to play again.
    Stop(true);
    LeaveRendering();
}

void ParticleSystem::LeaveRendering() {
    RenderSystem::Delist(*this, drawnBy_);
}

void ParticleSystem::Update() {
    Simulate(GetScene().GetTime().deltaTime);
}

void ParticleSystem::Play() {
    // Each play draws a fresh seed from the scene's random numbers for looks (a bare scene goes on
    // from the system's own sequence), so seeded runs replay and effects leave play's numbers alone.
    Random* scene = GetScene().System<EffectsRandom>();
    rng_.Seed(scene ? scene->NextU32() : rng_.NextU32());
    playing_ = emitting_ = true;
    time_ = 0.0f;
    rateCarry_ = 0.0f;
    // Lets bursts at time 0 fire in the first step of the cycle.
    freshCycle_ = true;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = emitting_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    // The cap is checked before every particle: with 495 out and MaxParticles at 500, Emit(20)
    // adds 5 and drops the rest. Lowering the cap later removes none of those already out.
    for (int i = 0; i < count && int(particles_.size()) < std::max(MaxParticles, 0); ++i) EmitOne();
}

// The order of the random draws is part of the result: adding, removing or swapping one changes
// how every later particle of the same seed looks.
void ParticleSystem::EmitOne() {
    Particle p;
    glm::vec3 dir;
    // In the cone case the square root spreads starts evenly over the disc's area: a random value
    // of 0.25 gives half the radius, and the inner half of the radius holds a quarter of the area.
    if (Shape == ParticleShape::Cone) {
        // Start on the base disc (in the object's xz plane) and fly up within the cone around +y.
        const float r = Radius * (EmitFromShell ? 1.0f : std::sqrt(rng_.Value()));
        const float phi = rng_.Range(0.0f, glm::two_pi<float>());
        p.position = {r * std::cos(phi), 0.0f, r * std::sin(phi)};
        const float cosMax = std::cos(glm::radians(std::clamp(Angle, 0.0f, 180.0f)));
        // An even draw of the cosine, not of the angle, keeps directions from crowding around the
        // axis. An Angle of 60 draws from 0.5 to 1; an Angle of 0 leaves only straight up.
        const float c = rng_.Range(cosMax, 1.0f);
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float az = rng_.Range(0.0f, glm::two_pi<float>());
        dir = {s * std::cos(az), c, s * std::sin(az)};
    } else {
        dir = RandomDirection(rng_);
        // The cube root does for the ball's volume what the square root does for the disc: a
        // random value of 0.125 gives half the radius.
        const float r = Radius * (EmitFromShell ? 1.0f : std::cbrt(rng_.Value()));
        p.position = dir * r;
    }
    p.velocity = dir * Between(rng_, StartSpeed);
    if (SimulationSpace == ParticleSpace::World) {
        const Transform& t = GetTransform();
        p.position = t.TransformPoint(p.position);
        p.velocity = t.TransformDirection(p.velocity);
    }
    // The floor keeps the divisions by lifetime in ColorAt and SizeAt defined.
    p.lifetime = std::max(Between(rng_, StartLifetime), 1e-3f);
    p.size = Between(rng_, StartSize);
    p.rotation = glm::radians(Between(rng_, StartRotation));
    p.spin = glm::radians(Between(rng_, RotationSpeed));
    p.color = StartColor;
    particles_.push_back(p);
}

// Returns gravity in the simulation space, falling back to 9.81 downwards in a scene without
// physics. Local particles need it turned into the object's frame, and since Simulate asks anew
// each step, it still points down in the world after the object rotates.
glm::vec3 ParticleSystem::Gravity() const {
    if (GravityModifier == 0.0f) return glm::vec3(0.0f);
    glm::vec3 g(0.0f, -9.81f, 0.0f);
    if (PhysicsSystem* physics = GetScene().System<PhysicsSystem>()) g = physics->World().Gravity();
    g *= GravityModifier;
    return SimulationSpace == ParticleSpace::Local ? GetTransform().InverseTransformDirection(g) : g;
}

// Cuts dt at cycle ends so that no burst is skipped. With a Duration of 1, the clock at 0.8 and a
// dt of 0.5, a looping system takes a step of 0.2 to finish the cycle and one of 0.3 in the next;
// a non-looping one stops after the first.
void ParticleSystem::AdvanceEmission(float dt) {
    const float duration = std::max(Duration, kMinDuration);
    float remaining = dt;
    while (emitting_ && remaining > 0.0f) {
        const float step = std::min(remaining, duration - time_);
        // A burst fires when its time lies after from and up to the new clock, so one exactly on a
        // step's end is not fired again by the next step. Starting a fresh cycle at -1 brings time
        // 0 into that range. Bursts at or beyond the cycle length do not fire.
        const float from = freshCycle_ ? -1.0f : time_;
        freshCycle_ = false;
        time_ += step;
        remaining -= step;
        for (const ParticleBurst& b : Bursts)
            if (b.Time > from && b.Time <= time_ && b.Time < duration) Emit(b.Count);
        // The fraction of a particle is carried over, or low rates would emit nothing at high
        // frame rates. At 10 a second and steps of 0.04 the carry goes 0.4, 0.8, 1.2; the third
        // step emits one and keeps 0.2.
        rateCarry_ += std::max(RateOverTime, 0.0f) * step;
        const int n = int(rateCarry_);
        rateCarry_ -= float(n);
        Emit(n);
        // The tolerance ends the cycle even when adding the steps rounds to just under its length.
        if (time_ >= duration - 1e-6f) {
            if (Looping) {
                time_ = 0.0f;
                freshCycle_ = true;
            } else {
                emitting_ = false;
            }
        }
    }
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) return;  // a paused frame changes nothing
    const glm::vec3 g = Gravity();
    // Clamped at zero so that strong drag or a long frame stops a particle instead of reversing
    // it. A Drag of 2 over 0.25 seconds keeps half the speed.
    const float keep = std::max(0.0f, 1.0f - Drag * dt);
    // Eight points have seven gaps between them, so a lifetime of 0.25 seconds records a point
    // about every 0.036 seconds.
    const float trailStep = TrailLifetime / float(kTrailPoints - 1);
    // Survivors are moved down over the dead in place. out never passes i, so no unread particle
    // is overwritten, and the survivors keep their order.
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        if (Trails) {
            p.trailClock -= dt;
            // The trail is a ring: the head moves on one slot and, once all eight are filled,
            // overwrites the oldest. The first step records at once, and a long step still records
            // only one point.
            if (p.trailCount == 0 || p.trailClock <= 0.0f) {
                p.trailHead = uint8_t((p.trailHead + 1) % kTrailPoints);
                p.trail[p.trailHead] = p.position;
                p.trailCount = uint8_t(std::min(p.trailCount + 1, kTrailPoints));
                p.trailClock = trailStep;
            }
        }
        particles_[out++] = p;
    }
    particles_.resize(out);
    // Emission follows the movement, so new particles are first drawn where they started, at age
    // 0. The end test comes last so that particles emitted in the final step keep the system
    // playing.
    if (emitting_) AdvanceEmission(dt);
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

glm::vec4 ParticleSystem::ColorAt(const Particle& p) const {
    glm::vec4 c = p.color;
    if (FadeOut) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        // The square holds the colour early and drops it late: at half its life a particle still
        // has 75% of its alpha.
        c.a *= 1.0f - t * t;
    }
    return c;
}

float ParticleSystem::SizeAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (1.0f + (EndSize - 1.0f) * t);
}

glm::vec3 ParticleSystem::ToWorld(const glm::vec3& p) const {
    return SimulationSpace == ParticleSpace::Local ? GetTransform().TransformPoint(p) : p;
}

// Writes rotation and uniform scale straight into the matrix columns. Particles of no size are
// skipped in both lists, so the lists stay matched but an instance's index need not be the
// particle's.
void ParticleSystem::AppendInstances(std::vector<glm::mat4>& models, std::vector<glm::vec4>& colors,
                                     const glm::vec4& tint) const {
    for (const Particle& p : particles_) {
        const float s = SizeAt(p);
        if (s <= 0.0f) continue;
        const float c = std::cos(p.rotation) * s, sn = std::sin(p.rotation) * s;
        glm::mat4 m(0.0f);
        m[0] = {c, sn, 0.0f, 0.0f};
        m[1] = {-sn, c, 0.0f, 0.0f};
        m[2] = {0.0f, 0.0f, s, 0.0f};
        m[3] = glm::vec4(ToWorld(p.position), 1.0f);
        models.push_back(m);
        colors.push_back(ColorAt(p) * tint);
    }
}

// Starts at the live position, since the newest recorded point may lag behind it, then walks the
// ring backwards. Adding kTrailPoints keeps the index from going negative: head 1 and k 3 give
// slot 6. Repeated points are dropped to avoid segments of no length, so a particle at rest may
// leave a single point.
void ParticleSystem::TrailPolyline(size_t i, std::vector<glm::vec3>& out) const {
    out.clear();
    if (i >= particles_.size()) return;
    const Particle& p = particles_[i];
    out.push_back(ToWorld(p.position));
    for (int k = 0; k < p.trailCount; ++k) {
        const glm::vec3 w = ToWorld(p.trail[size_t((p.trailHead + kTrailPoints - k) % kTrailPoints)]);
        if (w != out.back()) out.push_back(w);
    }
}

LineStyle ParticleSystem::TrailStyle(size_t i) const {
    LineStyle s;
    if (i >= particles_.size()) return s;
    const Particle& p = particles_[i];
    const glm::vec4 tint = TrailMaterial ? TrailMaterial->Color() : DrawnMaterial().Color();
    s.startWidth = SizeAt(p) * TrailWidth;
    s.endWidth = 0.0f;
    s.startColor = ColorAt(p) * tint;
    // The tail keeps the head's colour and loses only its alpha, so the ribbon fades without
    // darkening.
    s.endColor = glm::vec4(glm::vec3(s.startColor), 0.0f);
    return s;
}

}  // namespace rc
