#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Random.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RenderSystem;

/// Where particles start and which way they fly: out of a sphere, or up a cone around the object's +y.
enum class ParticleShape : uint8_t { Sphere, Cone };
/// The frame particles live in once emitted: they follow their object (Local) or stay where they were
/// emitted (World).
enum class ParticleSpace : uint8_t { Local, World };
/// How particles are drawn: camera-facing soft quads, or small lit spheres.
enum class ParticleRenderMode : uint8_t { Billboard, Sphere };

/// A number of particles emitted at once, Time seconds into each cycle of the system.
struct ParticleBurst {
    float Time = 0.0f;
    int Count = 10;
};

/// An emitter of short-lived particles, simulated in game time and drawn instanced by the render system.
/// Each cycle of Duration seconds fires its bursts and emits RateOverTime particles a second; a looping
/// system starts the next cycle, another stops emitting and ends once its last particle has died. Random
/// choices come from its own generator, seeded from the scene's random numbers at every Play, so seeded runs
/// replay. New particles take the start values at the moment they are emitted; particles already out keep
/// theirs.
class ParticleSystem : public Component {
    RC_COMPONENT(ParticleSystem)
public:
    static constexpr int kTrailPoints = 8;

    /// One live particle. Position and velocity are in the simulation space.
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec4 color{1.0f};
        float size = 0.1f;
        float rotation = 0.0f;  ///< radians about the view axis
        float spin = 0.0f;      ///< radians per second
        float age = 0.0f;
        float lifetime = 1.0f;
        float trailClock = 0.0f;
        uint8_t trailCount = 0;  ///< recorded trail points
        uint8_t trailHead = 0;   ///< slot of the newest one
        std::array<glm::vec3, kTrailPoints> trail{};
    };

    // Main.
    float Duration = 1.0f;  ///< seconds of one emission cycle
    bool Looping = false;
    bool PlayOnAwake = true;  ///< play whenever the object becomes active (pooled effects replay)
    int MaxParticles = 500;
    glm::vec2 StartLifetime{1.0f, 1.0f};  ///< seconds, lowest and highest
    glm::vec2 StartSpeed{2.0f, 4.0f};     ///< world units a second
    glm::vec2 StartSize{0.1f, 0.2f};      ///< world units
    glm::vec2 StartRotation{0.0f, 0.0f};  ///< degrees
    glm::vec2 RotationSpeed{0.0f, 0.0f};  ///< degrees a second
    glm::vec4 StartColor{1.0f};
    float GravityModifier = 0.0f;  ///< factor on the physics world's gravity
    float Drag = 0.0f;             ///< share of the speed lost a second
    ParticleSpace SimulationSpace = ParticleSpace::Local;
    // Over a particle's life.
    float EndSize = 1.0f;  ///< size factor reached at the end of life
    bool FadeOut = true;   ///< alpha falls to zero over the life
    // Emission.
    float RateOverTime = 10.0f;  ///< particles a second while emitting
    std::vector<ParticleBurst> Bursts;
    // Shape.
    ParticleShape Shape = ParticleShape::Sphere;
    float Radius = 0.1f;         ///< of the sphere, or of the cone's base disc
    float Angle = 25.0f;         ///< half-angle of the cone, degrees
    bool EmitFromShell = false;  ///< start on the sphere's surface (or the disc's rim)
    // Renderer.
    ParticleRenderMode RenderMode = ParticleRenderMode::Billboard;
    std::shared_ptr<const Material> SharedMaterial;  ///< data name "Material"; none: soft white particles
    bool Trails = false;                             ///< each particle leaves a fading ribbon
    std::shared_ptr<const Material> TrailMaterial;   ///< colour of the ribbons; none: the particle material's
    float TrailLifetime = 0.25f;                     ///< seconds a ribbon reaches back
    float TrailWidth = 0.5f;  ///< ribbon width at the particle, as a factor of its size

    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;
    void Update() override;

    /// Start (or restart) from the beginning of a cycle; particles already out stay.
    void Play();
    /// Stop emitting; the particles out fade as usual unless clear is set.
    void Stop(bool clear = false);
    /// Remove every particle at once.
    void Clear();
    /// Emit a number of particles now (also while stopped).
    void Emit(int count);
    /// Advance the system by dt seconds (the scene calls this each frame with the game delta).
    void Simulate(float dt);
    /// True from Play until Stop, or until a non-looping system has finished and its particles died.
    bool IsPlaying() const { return playing_; }
    /// True while the system emits.
    bool IsEmitting() const { return emitting_; }
    /// True while it plays or particles are still out.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    /// Live particles.
    size_t ParticleCount() const { return particles_.size(); }
    /// Seconds into the current cycle.
    float CycleTime() const { return time_; }

    /// Colour given to particles emitted from now on.
    void SetStartColor(const glm::vec4& color) { StartColor = color; }
    /// Colour given to new particles.
    const glm::vec4& GetStartColor() const { return StartColor; }
    /// Use another material for the particles.
    void SetMaterial(std::shared_ptr<const Material> material) { SharedMaterial = std::move(material); }
    /// The particle material (may be null).
    const std::shared_ptr<const Material>& GetMaterial() const { return SharedMaterial; }
    /// Use another material for the trails.
    void SetTrailMaterial(std::shared_ptr<const Material> material) { TrailMaterial = std::move(material); }
    /// The trail material (may be null).
    const std::shared_ptr<const Material>& GetTrailMaterial() const { return TrailMaterial; }
    /// The material the particles are drawn with: the set one, else the default soft white.
    const Material& DrawnMaterial() const;

    /// The live particles.
    const std::vector<Particle>& Particles() const { return particles_; }
    /// Append one instance per particle: world matrix (position, size, rotation about z) and colour times
    /// tint.
    void AppendInstances(std::vector<glm::mat4>& models, std::vector<glm::vec4>& colors,
                         const glm::vec4& tint) const;
    /// The ribbon of particle i in world space, from the particle back to its oldest recorded point.
    void TrailPolyline(size_t i, std::vector<glm::vec3>& out) const;
    /// Width and colours of particle i's ribbon.
    LineStyle TrailStyle(size_t i) const;

private:
    void LeaveRendering();
    void EmitOne();
    /// Advance the cycle clock by dt, firing the bursts and the rate emission that fall in it.
    void AdvanceEmission(float dt);
    glm::vec3 Gravity() const;
    /// Colour and size factor of a particle at its age.
    glm::vec4 ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;
    glm::vec3 ToWorld(const glm::vec3& p) const;

    std::vector<Particle> particles_;
    Random rng_;
    float time_ = 0.0f;
    float rateCarry_ = 0.0f;
    bool freshCycle_ = true;  // bursts at time 0 are still due
    bool playing_ = false;
    bool emitting_ = false;
    RenderSystem* drawnBy_ = nullptr;  // the render system this is listed in while enabled
};

}  // namespace rc

RC_ENUM_NAMES(rc::ParticleShape, {{"Sphere", rc::ParticleShape::Sphere}, {"Cone", rc::ParticleShape::Cone}});
RC_ENUM_NAMES(rc::ParticleSpace, {{"Local", rc::ParticleSpace::Local}, {"World", rc::ParticleSpace::World}});
RC_ENUM_NAMES(rc::ParticleRenderMode,
              {{"Billboard", rc::ParticleRenderMode::Billboard}, {"Sphere", rc::ParticleRenderMode::Sphere}});
