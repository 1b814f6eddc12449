// Our rod and rope against Bullet's soft-body rope: a straight chain of N particles, both ends
// pinned, the same time step and sub-steps, under gravity. Prints ns per particle-sub-step and
// each one's deviation from the rest shape (detail lines: our rope against Bullet's plain rope,
// our rod against Bullet's rope with bending links), then a summary line per N (our rope against
// Bullet's rope with bending links) and the time to regenerate a blueprint of 200 control points.
#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeWorld.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kSubsteps = 8;
constexpr float kSpacing = 0.1f;
constexpr float kMass = 0.1f;
constexpr int kShapeSteps = 100;  // 2 s settle before the shape error is read
const int kCounts[] = {32, 128, 512, 2048};

enum class Kind { OurRope, OurRod, BulletRope, BulletRopeBend };
const char* kKindNames[] = {"ours_rope", "ours_rod", "bullet_rope", "bullet_rope_bend"};

// The shape error and time per particle-sub-step of every case, filled while benchmarks run.
std::map<std::pair<int, int>, double> gShapeError;

// Our chain: a straight blueprint, both ends pinned (rods also hold their end orientation).
class OurChain {
public:
    OurChain(int n, bool rod) {
        std::shared_ptr<rc::LineBlueprint> bp;
        if (rod)
            bp = std::make_shared<rc::RodBlueprint>();
        else
            bp = std::make_shared<rc::RopeBlueprint>();
        bp->SetResolution(1.0f / kSpacing);
        bp->SetThickness(0.05f);
        const glm::vec3 t(0.1f * kSpacing, 0, 0);
        bp->Path().Add({0, 0, 0}, -t, t, {0, 1, 0}, kMass, 0.01f, 1.0f, 0xFFFF0001u, glm::vec4(1), "start");
        const glm::vec3 end(kSpacing * static_cast<float>(n - 1), 0, 0);
        bp->Path().Add(end, -t, t, {0, 1, 0}, kMass, 0.01f, 1.0f, 0xFFFF0001u, glm::vec4(1), "end");
        bp->Path().Flush();
        bp->GenerateImmediate();
        actor_ = world_.CreateActor(rod ? rc::ActorKind::Rod : rc::ActorKind::Rope);
        world_.SetMaxBending(actor_, 0.0f);  // ropes: bending resisted from straight
        world_.SetBlueprint(actor_, bp);
        for (int g : {0, 1}) {
            const rc::AttachmentId a = world_.CreateAttachment(actor_);
            world_.SetAttachmentGroup(a, g);
            world_.SetAttachmentOrientation(a, rod);
            rc::AttachmentTarget target;
            target.position = glm::vec3(
                world_.GetPositions()[world_.GetSolverIndices(actor_)[bp->Groups()[g].particleIndices[0]]]);
            world_.SetAttachmentTarget(a, target);
        }
        for (int k = 0; k < n; ++k) rest_.emplace_back(world_.GetPositions()[k]);
        length_ = end.x;
    }
    void Step() { world_.Step(kDt, kSubsteps); }
    double ShapeError() const {
        double worst = 0.0;
        for (size_t k = 0; k < rest_.size(); ++k)
            worst = std::max<double>(worst, glm::length(glm::vec3(world_.GetPositions()[k]) - rest_[k]));
        return worst / length_;
    }
    int Count() const { return world_.GetParticleCount(); }

private:
    rc::RopeWorld world_;
    rc::ActorId actor_;
    std::vector<glm::vec3> rest_;
    float length_ = 1.0f;
};

// Bullet's rope: btSoftBodyHelpers::CreateRope with both ends fixed, one iteration.
class BulletChain {
public:
    BulletChain(int n, bool bending)
        : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world_.getWorldInfo();
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.m_sparsesdf.Initialize();
        const btVector3 end(kSpacing * static_cast<float>(n - 1), 0, 0);
        body_ = btSoftBodyHelpers::CreateRope(info, btVector3(0, 0, 0), end, n - 2, 1 | 2);
        body_->m_cfg.piterations = 1;
        body_->setTotalMass(kMass * static_cast<float>(n));
        if (bending) body_->generateBendingConstraints(2, body_->m_materials[0]);
        world_.addSoftBody(body_);
        for (int k = 0; k < body_->m_nodes.size(); ++k) {
            const btVector3& x = body_->m_nodes[k].m_x;
            rest_.emplace_back(x.x(), x.y(), x.z());
        }
        length_ = end.x();
    }
    ~BulletChain() {
        world_.removeSoftBody(body_);
        delete body_;
    }
    void Step() {
        for (int s = 0; s < kSubsteps; ++s) world_.stepSimulation(kDt / kSubsteps, 0);
    }
    double ShapeError() const {
        double worst = 0.0;
        for (int k = 0; k < body_->m_nodes.size(); ++k) {
            const btVector3& x = body_->m_nodes[k].m_x;
            worst = std::max<double>(worst, glm::length(glm::vec3(x.x(), x.y(), x.z()) - rest_[k]));
        }
        return worst / length_;
    }
    int Count() const { return body_->m_nodes.size(); }

private:
    btSoftBodyRigidBodyCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btSoftRigidDynamicsWorld world_;
    btSoftBody* body_ = nullptr;
    std::vector<glm::vec3> rest_;
    float length_ = 1.0f;
};

template <class Chain>
void RunChain(benchmark::State& state, Chain& chain, Kind kind) {
    const int n = static_cast<int>(state.range(0));
    for (int s = 0; s < kShapeSteps; ++s) chain.Step();
    gShapeError[{static_cast<int>(kind), n}] = chain.ShapeError();
    for (auto _ : state) chain.Step();
    state.counters["particles"] = chain.Count();
    state.counters["shape_err"] = chain.ShapeError();
    // Time per particle-sub-step (the counter is per iteration, inverted: seconds per unit).
    state.counters["per_particle_substep"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * kSubsteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OurRope(benchmark::State& state) {
    OurChain chain(static_cast<int>(state.range(0)), false);
    RunChain(state, chain, Kind::OurRope);
}
void BM_OurRod(benchmark::State& state) {
    OurChain chain(static_cast<int>(state.range(0)), true);
    RunChain(state, chain, Kind::OurRod);
}
void BM_BulletRope(benchmark::State& state) {
    BulletChain chain(static_cast<int>(state.range(0)), false);
    RunChain(state, chain, Kind::BulletRope);
}
void BM_BulletRopeBending(benchmark::State& state) {
    BulletChain chain(static_cast<int>(state.range(0)), true);
    RunChain(state, chain, Kind::BulletRopeBend);
}

// Regenerating a drawn rod of 200 control points (0.1 apart, one particle each), the way the
// line builder rebuilds the shape at every sample: clear, add, flush, generate.
void BM_Regenerate200(benchmark::State& state) {
    rc::RodBlueprint bp;
    bp.SetResolution(10.0f);
    bp.SetThickness(0.05f);
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 200; ++i) pts.emplace_back(0.1f * i, 0.5f * std::sin(0.05f * i), 0.0f);
    for (auto _ : state) {
        bp.Path().Clear();
        for (int i = 0; i < 200; ++i) {
            const glm::vec3 d = i + 1 < 200 ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
            const glm::vec3 f = glm::normalize(d) * 0.1f;
            bp.Path().Add(pts[i], -f, f, {0, 1, 0}, 0.1f, 0.01f, 1.0f, 0xFFFF0001u, glm::vec4(1),
                          i == 0 ? "start" : (i == 199 ? "end" : "cp_" + std::to_string(i)));
        }
        bp.Path().Flush();
        bp.GenerateImmediate();
        benchmark::DoNotOptimize(bp.ParticleCount());
    }
    state.counters["particles"] = bp.ParticleCount();
}

void Counts(benchmark::internal::Benchmark* b) {
    for (int n : kCounts) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OurRope)->Apply(Counts);
BENCHMARK(BM_OurRod)->Apply(Counts);
BENCHMARK(BM_BulletRope)->Apply(Counts);
BENCHMARK(BM_BulletRopeBending)->Apply(Counts);
BENCHMARK(BM_Regenerate200)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.iterations == 0) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = r.run_name.str();
            if (!median && medians.count(name)) continue;
            if (median) medians.insert(name);
            times[name] = r.real_accumulated_time / static_cast<double>(r.iterations) * 1e9;  // ns
        }
    }
    std::set<std::string> medians;  // a repetition's median wins over single runs
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto perParticle = [&](const char* name, int n) {
        const auto it = reporter.times.find(std::string(name) + "/" + std::to_string(n));
        return it == reporter.times.end() ? 0.0 : it->second / (static_cast<double>(n) * kSubsteps);
    };
    auto err = [](Kind k, int n) { return gShapeError[{static_cast<int>(k), n}]; };
    std::printf(
        "\nns per particle-sub-step (dt %.3f s, %d sub-steps, both ends pinned); shape error = max deviation "
        "from rest after 2 s / length\n",
        kDt, kSubsteps);
    for (int n : kCounts) {
        const double rope = perParticle("BM_OurRope", n), rod = perParticle("BM_OurRod", n);
        const double bRope = perParticle("BM_BulletRope", n), bBend = perParticle("BM_BulletRopeBending", n);
        std::printf("detail N=%d %s_ns=%.2f %s_ns=%.2f ratio=%.3f %s_err=%.5f %s_err=%.5f\n", n,
                    kKindNames[0], rope, kKindNames[2], bRope, bRope > 0 ? rope / bRope : 0.0, kKindNames[0],
                    err(Kind::OurRope, n), kKindNames[2], err(Kind::BulletRope, n));
        std::printf("detail N=%d %s_ns=%.2f %s_ns=%.2f ratio=%.3f %s_err=%.5f %s_err=%.5f\n", n,
                    kKindNames[1], rod, kKindNames[3], bBend, bBend > 0 ? rod / bBend : 0.0, kKindNames[1],
                    err(Kind::OurRod, n), kKindNames[3], err(Kind::BulletRopeBend, n));
    }
    // Summary, like for like: our rope (distance and bending constraints) against Bullet's rope
    // with bending links.
    for (int n : kCounts) {
        const double ours = perParticle("BM_OurRope", n), bullet = perParticle("BM_BulletRopeBending", n);
        std::printf(
            "rope N=%d ours_ns=%.2f bullet_ns=%.2f ratio=%.3f ours_shape_err=%.5f bullet_shape_err=%.5f\n", n,
            ours, bullet, bullet > 0 ? ours / bullet : 0.0, err(Kind::OurRope, n),
            err(Kind::BulletRopeBend, n));
    }
    const auto regen = reporter.times.find("BM_Regenerate200");
    std::printf("rope regenerate200_us=%.2f\n", regen == reporter.times.end() ? 0.0 : regen->second / 1000.0);
    benchmark::Shutdown();
    return 0;
}
