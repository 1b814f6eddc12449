/*
 * Tests particle systems by two routes. Most tests call Play, Emit and Simulate themselves, so the
 * time steps are exact and the particles can be read directly. The drawing and pooling tests run
 * whole engine frames instead, and the drawing test reads what arrived at ParticleRecorder. The
 * last test loads a system from JSON through an engine of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/Engine.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Template.h"

namespace rc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A null renderer that keeps the instanced draws and lines of the last frame.
class ParticleRecorder : public NullRenderer {
public:
    // Asks for draws to be submitted; a renderer built with NullDraws::Skip is handed none, and
    // the lists below would stay empty.
    ParticleRecorder() : NullRenderer(NullDraws::Count) {}
    struct Draw {
        MeshHandle mesh;
        Material material;
        // Owned copies, because the spans passed to DrawInstanced only view the caller's storage.
        std::vector<glm::mat4> models;
        std::vector<glm::vec4> colors;
    };
    std::vector<Draw> draws;
    std::vector<LineStyle> lines;

    // Clearing at the start of a frame, not at its end, leaves the last frame's draws readable
    // once Engine::Frame has returned.
    void BeginFrame(const FrameParams& p) override {
        NullRenderer::BeginFrame(p);
        draws.clear();
        lines.clear();
    }
    void DrawInstanced(MeshHandle mesh, const Material& m, std::span<const glm::mat4> models,
                       std::span<const glm::vec4> colors) override {
        NullRenderer::DrawInstanced(mesh, m, models, colors);
        draws.push_back({mesh, m, {models.begin(), models.end()}, {colors.begin(), colors.end()}});
    }
    void DrawLine(std::span<const glm::vec3> points, const LineStyle& s) override {
        NullRenderer::DrawLine(points, s);
        lines.push_back(s);
    }
};

// The engine owns the renderer; the plain pointer beside it is a view for reading the recorded
// draws and lasts only as long as the engine keeps that renderer.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.seed = 7;
        engine = std::make_unique<Engine>(options);
        auto rec = std::make_unique<ParticleRecorder>();
        // The pointer has to be taken before the move below leaves rec empty.
        renderer = rec.get();
        engine->SetRenderer(std::move(rec));
    }
    // A system that emits only what the test asks for.
    ParticleSystem* Add(const std::string& name = "fx", glm::vec3 at = glm::vec3(0.0f)) {
        SceneObject* o = engine->GetScene().CreateObject(name);
        o->GetTransform().SetPosition(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->RateOverTime = 0.0f;
        ps->StartSpeed = {0.0f, 0.0f};
        // Equal ends of a range take the chance out of it: each particle lives exactly 5 seconds
        // unless a test says otherwise.
        ps->StartLifetime = {5.0f, 5.0f};
        return ps;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kDt);
    }
    static std::shared_ptr<const Material> Mat(ShaderKind shader, glm::vec4 color) {
        return std::make_shared<const Material>("m", shader, color);
    }

    std::unique_ptr<Engine> engine;
    ParticleRecorder* renderer = nullptr;
};

TEST_F(ParticleSystemTest, BurstsAndRateFollowTheCycle) {
    ParticleSystem* ps = Add();
    ps->Duration = 1.0f;
    ps->Bursts = {{0.0f, 5}, {0.5f, 3}, {2.0f, 100}};  // the last lies beyond the cycle and never fires
    ps->RateOverTime = 10.0f;
    ps->StartLifetime = {2.0f, 2.0f};
    ps->Play();
    ps->Simulate(kDt);
    EXPECT_EQ(ps->ParticleCount(), 5u) << "the burst at 0 fires in the first step";
    for (int i = 0; i < 59; ++i) ps->Simulate(kDt);
    // The 60 steps make one second up to rounding; this extra step makes sure the cycle's end has
    // been passed. No particle has died by now, since they live for 2 seconds.
    ps->Simulate(0.05f);
    EXPECT_NEAR(double(ps->ParticleCount()), 5 + 3 + 10, 1.0) << "both bursts and 10 a second for one second";
    EXPECT_FALSE(ps->IsEmitting()) << "a non-looping system stops after one cycle";
    EXPECT_TRUE(ps->IsPlaying()) << "...but plays until its particles have died";
    // The youngest particles were born at about 1 s and die by 3 s; this step ends at about 3.05
    // s.
    ps->Simulate(2.0f);
    EXPECT_EQ(ps->ParticleCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FALSE(ps->IsAlive());

    // Looping: each cycle fires its bursts again, also inside one long step.
    ParticleSystem* loop = Add("loop");
    loop->Looping = true;
    loop->Duration = 0.5f;
    loop->Bursts = {{0.0f, 4}};
    loop->Play();
    loop->Simulate(0.3f);
    EXPECT_EQ(loop->ParticleCount(), 4u);
    // The total is now 0.6 s, past the cycle's end at 0.5 s, so the burst at time 0 fires a second
    // time.
    loop->Simulate(0.3f);
    EXPECT_EQ(loop->ParticleCount(), 8u) << "the second cycle began at 0.5 s";
    EXPECT_TRUE(loop->IsEmitting());
    loop->MaxParticles = 10;
    // Reaching 1.1 s begins the third cycle. Its burst would make 12 particles, but there is room
    // for only two more.
    loop->Simulate(0.5f);
    EXPECT_EQ(loop->ParticleCount(), 10u) << "capped at MaxParticles";
    loop->Stop();
    EXPECT_FALSE(loop->IsPlaying());
    loop->Simulate(0.5f);
    EXPECT_EQ(loop->ParticleCount(), 10u) << "stopped: no more emission, the particles stay out";
    loop->Simulate(0.0f);
    // Passing true removes the particles as well, unlike the plain Stop above.
    loop->Stop(true);
    EXPECT_EQ(loop->ParticleCount(), 0u);
    loop->Emit(3);
    EXPECT_EQ(loop->ParticleCount(), 3u) << "Emit works while stopped";
}

TEST_F(ParticleSystemTest, StartColourChangesOnlyNewParticles) {
    ParticleSystem* ps = Add();
    ps->FadeOut = false;
    ps->Play();
    ps->Emit(2);
    ps->SetStartColor({1, 0, 0, 1});
    ps->Emit(1);
    ASSERT_EQ(ps->ParticleCount(), 3u);
    // Particles are listed in order of birth, so index 0 comes from the first Emit and index 2
    // from the one after the colour change.
    EXPECT_EQ(ps->Particles()[0].color, glm::vec4(1.0f));
    EXPECT_EQ(ps->Particles()[2].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(ps->GetStartColor(), glm::vec4(1, 0, 0, 1));
}

TEST_F(ParticleSystemTest, SeededRunsReplayAndSeedsDiffer) {
    // Seeds the effects' generator and then builds a fresh system, so the seed is the only input
    // that differs between calls.
    auto positions = [&](uint64_t seed) {
        engine->FxRng().Seed(seed);
        ParticleSystem* ps = Add();
        ps->StartSpeed = {1.0f, 3.0f};
        ps->StartSize = {0.1f, 0.4f};
        ps->Radius = 0.5f;
        ps->Play();
        ps->Emit(20);
        // Moving the particles for a while brings their random speeds into the positions, so one
        // comparison covers both.
        ps->Simulate(0.1f);
        std::vector<glm::vec3> out;
        for (const auto& p : ps->Particles()) out.push_back(p.position);
        return out;
    };
    EXPECT_EQ(positions(3), positions(3));
    EXPECT_NE(positions(3), positions(4));
    // Effects draw from their own numbers: the ones play uses are left where they were.
    Random before = engine->Rng();
    positions(5);
    // The copy was taken before the particles were emitted. Had they drawn even one number from
    // the engine's main generator, the two would now be out of step.
    EXPECT_EQ(engine->Rng().NextU32(), before.NextU32());
}

TEST_F(ParticleSystemTest, ShapesBoundWhereParticlesStartAndFly) {
    ParticleSystem* sphere = Add("sphere", {5, 0, 0});
    sphere->Radius = 0.5f;
    sphere->StartSpeed = {1.0f, 1.0f};
    sphere->Play();
    sphere->Emit(200);
    for (const auto& p : sphere->Particles()) {
        // The emitter stands at x = 5, yet positions are measured from zero: by default they are
        // relative to the emitter.
        EXPECT_LE(glm::length(p.position), 0.5f + 1e-4f);
        EXPECT_NEAR(glm::length(p.velocity), 1.0f, 1e-4f);
    }
    // Empties the system, so the shell check below sees no particles from the filled sphere.
    sphere->Clear();
    sphere->EmitFromShell = true;
    sphere->Emit(50);
    for (const auto& p : sphere->Particles()) EXPECT_NEAR(glm::length(p.position), 0.5f, 1e-4f);

    ParticleSystem* cone = Add("cone");
    cone->Shape = ParticleShape::Cone;
    cone->Angle = 20.0f;
    cone->Radius = 0.3f;
    cone->StartSpeed = {2.0f, 2.0f};
    cone->Play();
    cone->Emit(200);
    float widest = 0.0f;
    for (const auto& p : cone->Particles()) {
        EXPECT_FLOAT_EQ(p.position.y, 0.0f) << "on the base disc";
        EXPECT_LE(glm::length(glm::vec2(p.position.x, p.position.z)), 0.3f + 1e-4f);
        // The cone opens along +y, so the arc cosine of the velocity's y share is the angle off
        // its axis.
        const float angle = glm::degrees(std::acos(p.velocity.y / glm::length(p.velocity)));
        EXPECT_LE(angle, 20.0f + 1e-3f);
        widest = std::max(widest, angle);
    }
    // The upper limit alone would also pass if all particles flew straight up.
    EXPECT_GT(widest, 15.0f) << "the whole cone is used";
}

TEST_F(ParticleSystemTest, SpaceGravityAndDragMoveParticles) {
    // Particles take gravity from the physics world, scaled by GravityModifier.
    engine->Physics().World().SetGravity({0, -10, 0});
    ParticleSystem* world = Add("world", {1, 0, 0});
    world->SimulationSpace = ParticleSpace::World;
    world->GravityModifier = 0.5f;
    world->Radius = 0.0f;
    world->Play();
    world->Emit(1);
    ParticleSystem* local = Add("local", {1, 0, 0});
    local->Radius = 0.0f;
    local->Play();
    local->Emit(1);
    for (int i = 0; i < 10; ++i) world->Simulate(0.1f);
    // Ten steps of 0.1 s make one second: -10 * 0.5 * 1 = -5.
    EXPECT_NEAR(world->Particles()[0].velocity.y, -5.0f, 1e-4f) << "gravity times its modifier";
    // The exact fall is 2.5 units; the looser bound leaves room for the error of stepping.
    EXPECT_LT(world->Particles()[0].position.y, -2.0f);
    // Moving the emitters: world particles stay, local ones come along.
    world->GetTransform().SetPosition({4, 0, 0});
    local->GetTransform().SetPosition({4, 0, 0});
    std::vector<glm::mat4> models;
    std::vector<glm::vec4> colors;
    world->AppendInstances(models, colors, glm::vec4(1.0f));
    local->AppendInstances(models, colors, glm::vec4(1.0f));
    // Column 3 of a model matrix holds the translation. AppendInstances adds to the lists without
    // clearing them, so the world particle is entry 0 and the local one entry 1.
    EXPECT_FLOAT_EQ(models[0][3].x, 1.0f);
    EXPECT_FLOAT_EQ(models[1][3].x, 4.0f);

    ParticleSystem* dragged = Add("drag");
    dragged->StartSpeed = {4.0f, 4.0f};
    dragged->Drag = 2.0f;
    dragged->Play();
    dragged->Emit(1);
    for (int i = 0; i < 10; ++i) dragged->Simulate(0.05f);
    // Each step keeps 1 - 2 * 0.05 = 0.9 of the speed, so ten steps leave 4 * 0.9^10, about 1.39.
    EXPECT_NEAR(glm::length(dragged->Particles()[0].velocity), 4.0f * std::pow(0.9f, 10.0f), 1e-3f);
}

TEST_F(ParticleSystemTest, SizeAndAlphaOverLifeAndSpin) {
    ParticleSystem* ps = Add();
    ps->StartLifetime = {1.0f, 1.0f};
    ps->StartSize = {0.2f, 0.2f};
    ps->EndSize = 0.0f;
    ps->RotationSpeed = {90.0f, 90.0f};
    ps->StartColor = {1, 1, 1, 0.8f};
    ps->Play();
    ps->Emit(1);
    ps->Simulate(0.5f);
    std::vector<glm::mat4> models;
    std::vector<glm::vec4> colors;
    ps->AppendInstances(models, colors, {0.5f, 1, 1, 1});
    ASSERT_EQ(models.size(), 1u);
    // The matrix's first column is the particle's x axis times its size: its length gives the size
    // and its direction the spin. At half of a one-second life the size is 0.1, and 90 degrees a
    // second has turned it by 45.
    EXPECT_NEAR(glm::length(glm::vec3(models[0][0])), 0.1f, 1e-5f) << "half-way to size 0";
    EXPECT_NEAR(std::atan2(models[0][0].y, models[0][0].x), glm::radians(45.0f), 1e-4f);
    // Half-way through its life a particle still has three quarters of its starting alpha, so 0.8
    // becomes 0.6.
    EXPECT_NEAR(colors[0].a, 0.8f * 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(colors[0].r, 0.5f) << "tinted by the material colour";
}

TEST_F(ParticleSystemTest, RenderSystemDrawsLookAlikeSystemsInOneCall) {
    // Two palette-like lit materials that differ only in colour, one textured particle material.
    ParticleSystem* red = Add("red");
    red->SetMaterial(Mat(ShaderKind::Lit, {1, 0, 0, 1}));
    ParticleSystem* blue = Add("blue", {2, 0, 0});
    blue->SetMaterial(Mat(ShaderKind::Lit, {0, 0, 1, 1}));
    blue->FadeOut = false;
    auto confettiMat = std::make_shared<Material>("confetti", ShaderKind::Particle);
    confettiMat->SetTexture("ui/confetti");
    ParticleSystem* confetti = Add("confetti");
    confetti->SetMaterial(confettiMat);
    ParticleSystem* balls = Add("balls");
    balls->RenderMode = ParticleRenderMode::Sphere;
    balls->SetMaterial(Mat(ShaderKind::Particle, {0, 1, 0, 1}));
    for (ParticleSystem* ps : {red, blue, confetti, balls}) ps->Bursts = {{0.0f, 3}};
    ParticleSystem* idle = Add("idle");  // nothing emitted: nothing drawn
    idle->PlayOnAwake = false;
    Frames(1);
    // Red and blue merge into one call, confetti stands apart by its texture and balls by its
    // mesh.
    ASSERT_EQ(renderer->draws.size(), 3u);
    const auto& lit = renderer->draws[0];
    EXPECT_EQ(lit.mesh, renderer->FindMesh("quad"));
    EXPECT_EQ(lit.material.Shader(), ShaderKind::Particle) << "quads always use the particle shader";
    // The shared material is white because each instance carries its own colour; a coloured one
    // would tint both systems alike.
    EXPECT_EQ(lit.material.Color(), glm::vec4(1.0f));
    ASSERT_EQ(lit.models.size(), 6u);
    // Alpha is left out here because red fades with age; blue has FadeOut off and is compared in
    // full.
    EXPECT_EQ(glm::vec3(lit.colors[0]), glm::vec3(1, 0, 0));
    EXPECT_EQ(lit.colors[5], glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(renderer->draws[1].material.Texture(), "ui/confetti");
    EXPECT_EQ(renderer->draws[2].mesh, renderer->FindMesh("sphere"));
    EXPECT_EQ(renderer->draws[2].material.Shader(), ShaderKind::Lit) << "spheres are lit";
    EXPECT_TRUE(renderer->lines.empty());

    // Trails: one ribbon per particle, coloured by the trail material and fading to nothing.
    red->Trails = true;
    red->SetTrailMaterial(Mat(ShaderKind::Unlit, {0, 1, 0, 1}));
    red->StartSpeed = {1.0f, 1.0f};
    // The three particles from the burst were born with speed 0 and stay at rest; just these two
    // move.
    red->Emit(2);
    Frames(6);
    ASSERT_EQ(renderer->lines.size(), 2u) << "the resting particles leave no ribbon";
    EXPECT_EQ(glm::vec3(renderer->lines[0].startColor), glm::vec3(0, 1, 0));
    EXPECT_EQ(renderer->lines[0].endColor.a, 0.0f);
    EXPECT_EQ(renderer->lines[0].endWidth, 0.0f);
    std::vector<glm::vec3> trail;
    // Indices 0 to 2 are the resting particles, so 3 is the first moving one.
    red->TrailPolyline(3, trail);
    EXPECT_GE(trail.size(), 3u);
    // Six frames at speed 1 cover about 0.1 units, twice the required length.
    EXPECT_GT(glm::distance(trail.front(), trail.back()), 0.05f) << "reaches back along the path";
}

TEST_F(ParticleSystemTest, PooledObjectsReplayWhenActivatedAgain) {
    ParticleSystem* ps = Add();
    ps->Bursts = {{0.0f, 6}};
    // Play is not called: the system starts by itself because PlayOnAwake is on by default.
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 6u);
    ps->GameObject().SetActive(false);
    EXPECT_EQ(ps->ParticleCount(), 0u) << "a deactivated effect is emptied";
    EXPECT_FALSE(ps->IsPlaying());
    ps->GameObject().SetActive(true);
    EXPECT_TRUE(ps->IsPlaying());
    Frames(1);
    // Activation starts the cycle from 0 again, so the burst at time 0 fires once more.
    EXPECT_EQ(ps->ParticleCount(), 6u);
    // With this off, activating the object leaves the system stopped, and its burst does not fire.
    ps->PlayOnAwake = false;
    ps->GameObject().SetActive(false);
    ps->GameObject().SetActive(true);
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 0u);
}

TEST(ParticleSystemData, FieldsAndBurstsLoadFromTemplates) {
    // The process id in the directory name keeps test processes that run side by side from sharing
    // files.
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("rollcup_particles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine is built on this directory.
    std::ofstream(dir / "materials.json") << R"({"Spark": {"shader": "particle", "color": [1, 1, 0, 1]}})";
    EngineOptions o;
    o.dataDir = dir;
    Engine engine(o);
    const auto tmpl = Template::FromJson(nlohmann::json::parse(R"({"root": {"name": "Fx", "components": [
        {"type": "ParticleSystem", "Duration": 2, "Looping": true, "Bursts": [{"Time": 0.5, "Count": 12}],
         "StartColor": [1, 0, 0, 1], "Shape": "Cone", "SimulationSpace": "World", "RenderMode": "Sphere",
         "Material": "Spark", "Trails": true, "TrailMaterial": "Spark", "PlayOnAwake": false}]}})"),
                                         "fx", "fx.json", &engine.Assets());
    SceneObject* obj = engine.GetScene().Instantiate(*tmpl);
    auto* ps = obj->GetComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_FLOAT_EQ(ps->Duration, 2.0f);
    ASSERT_EQ(ps->Bursts.size(), 1u);
    EXPECT_FLOAT_EQ(ps->Bursts[0].Time, 0.5f);
    EXPECT_EQ(ps->Bursts[0].Count, 12);
    EXPECT_EQ(ps->Shape, ParticleShape::Cone);
    EXPECT_EQ(ps->SimulationSpace, ParticleSpace::World);
    EXPECT_EQ(ps->RenderMode, ParticleRenderMode::Sphere);
    EXPECT_EQ(ps->GetMaterial()->Id(), "Spark");
    // Both fields name "Spark" and receive the same shared object, not two equal copies.
    EXPECT_EQ(ps->GetTrailMaterial(), ps->GetMaterial());
    EXPECT_FALSE(ps->IsPlaying());
    // In turn: a negative time, a negative count, an unknown key, and an entry that is not an
    // object. Each has to fail while loading.
    for (const char* bad :
         {R"([{"Time": -1, "Count": 3}])", R"([{"Count": -3}])", R"([{"When": 1}])", R"([5])"}) {
        const std::string doc =
            std::string(R"({"root": {"name": "F", "components": [{"type": "ParticleSystem", "Bursts": )") +
            bad + "}]}}";
        EXPECT_THROW(Template::FromJson(nlohmann::json::parse(doc), "bad", "bad.json", &engine.Assets()),
                     DataError)
            << bad;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rc
