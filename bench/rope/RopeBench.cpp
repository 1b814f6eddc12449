// Our rod and rope against Bullet's soft-body rope, the same time step and sub-steps, under
// gravity, one constraint iteration each.
//
// Taut: a straight chain of N particles pinned at both ends one rest length apart, with one
// static box as a wall just behind it (the chain swings in the wall's plane, 0.01 clear of it):
// every particle stays within both solvers' reach of the box, so both test every particle
// against it each step, yet none touches it (detail lines count the tests and contacts). Our rope carries
// tethers from its pins (they keep a pinned chain from stretching), which is the taut chain's best case;
// Bullet's rope has none. Shape error: the largest deviation from the rest shape seen over 2 to 10 s of
// simulated time, as a fraction of the length. A solver-only pair runs the same chains without the box.
//
// Slack: a rope 1.25 times as long as the span between its pins, started from rest as the
// parabola of its length, both ropes without bending stiffness and without the box; shape
// error: the largest distance from the analytic catenary of that length and span seen over 2
// to 10 s, as a fraction of the rope's length. Here our rope's tethers are slack in the middle
// but nearly taut by the pins, where the rope runs almost straight.
//
// The time per particle-sub-step is read after the 10 s. Summary lines come last: our rope
// against Bullet's rope with bending links with the box, the catenary per N, our rod, and the
// time to regenerate a blueprint of 200 control points.
#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeWorld.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kSubsteps = 8;
constexpr float kSpacing = 0.1f;
constexpr float kMass = 0.1f;
constexpr float kRadius = 0.05f;
constexpr int kSettleSteps = 100;   // 2 s before the shape error is watched
constexpr int kWatchedSteps = 400;  // then 8 s more, the largest error kept
constexpr float kSlack = 1.25f;     // slack rope: its length over the span between its pins
constexpr float kBoxGap = 0.01f;    // between the particles' surface and the wall behind them
const int kCounts[] = {32, 128, 512, 2048};

// The cases; each has a benchmark of its name.
enum class Case {
    OurRope,
    OurRod,
    BulletRope,
    BulletRopeBend,
    OurRopeSolverOnly,
    BulletRopeBendSolverOnly,
    OurCatenary,
    BulletCatenary,
    Count
};
const char* kCaseNames[] = {"BM_OurRope",           "BM_OurRod",
                            "BM_BulletRope",        "BM_BulletRopeBending",
                            "BM_OurRopeSolverOnly", "BM_BulletRopeBendingSolverOnly",
                            "BM_OurCatenary",       "BM_BulletCatenary"};

// What each case measured besides time, filled while the benchmarks run.
struct Measured {
    double shapeError = 0.0;  // largest over 2-10 s, a fraction of the length
    double startError = 0.0;  // of the starting shape
    int particles = 0;
    int contacts = 0;  // contact candidates (ours) or contacts (Bullet) at the end
    int tethers = 0;
    float boxForce = 0.0f;  // ours: the force on the box in the last step
};
std::map<std::pair<Case, int>, Measured> gMeasured;

// The hanging rope of length `length` between pins `span` apart at the same height, as
// y = a cosh((x - span / 2) / a) + c through both pins (x from the first pin).
class Catenary {
public:
    Catenary(double span, double length) : span_(span) {
        // length = 2 a sinh(span / (2 a)) falls as a grows: bisect in log space.
        double lo = 1e-4 * span, hi = 1e4 * span;
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (2.0 * mid * std::sinh(span / (2.0 * mid)) > length ? lo : hi) = mid;
        }
        a_ = std::sqrt(lo * hi);
        c_ = -a_ * std::cosh(span / (2.0 * a_));
    }
    double Y(double x) const { return a_ * std::cosh((x - 0.5 * span_) / a_) + c_; }
    // Distance of a point from the curve: its height above or below the curve over the
    // secant of the slope (first order, exact where the curve is flat).
    double Distance(double x, double y) const {
        const double slope = std::sinh((x - 0.5 * span_) / a_);
        return std::abs(y - Y(x)) / std::sqrt(1.0 + slope * slope);
    }

private:
    double span_, a_ = 1.0, c_ = 0.0;
};

// What a chain's shape is measured against: its rest shape, or the catenary.
struct Reference {
    std::vector<glm::vec3> rest;      // taut: the rest position of each particle
    std::unique_ptr<Catenary> curve;  // slack: the curve, x from the first pin
    glm::vec3 origin{0.0f};           // the first pin
    double length = 1.0;

    double Error(const std::vector<glm::vec3>& pos) const {
        double worst = 0.0;
        for (size_t k = 0; k < pos.size(); ++k) {
            const double d = curve ? curve->Distance(pos[k].x - origin.x, pos[k].y - origin.y)
                                   : glm::length(pos[k] - rest[k]);
            worst = std::max(worst, d);
        }
        return worst / length;
    }
};

// n points evenly spaced along a curve y(x) from x = 0 to x = span.
template <class F>
std::vector<glm::vec3> AlongCurve(int n, double span, F y) {
    constexpr int kSamples = 20000;
    std::vector<glm::dvec2> pts;
    std::vector<double> arc{0.0};
    for (int i = 0; i <= kSamples; ++i) {
        const double x = span * i / kSamples;
        pts.emplace_back(x, y(x));
        if (i > 0) arc.push_back(arc.back() + glm::distance(pts[i], pts[i - 1]));
    }
    std::vector<glm::vec3> out;
    size_t j = 0;
    for (int k = 0; k < n; ++k) {
        const double want = arc.back() * k / (n - 1);
        while (j + 1 < arc.size() - 1 && arc[j + 1] < want) ++j;
        const double f = arc[j + 1] > arc[j] ? (want - arc[j]) / (arc[j + 1] - arc[j]) : 0.0;
        const glm::dvec2 p = glm::mix(pts[j], pts[j + 1], std::clamp(f, 0.0, 1.0));
        out.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    }
    return out;
}

// The slack rope's starting shape, n particles: the parabola of the rope's length through
// both pins (at height 0, span apart). Near the catenary but not on it, so the solvers have to
// find the hanging shape themselves without the wild swings a far-off start would give.
std::vector<glm::vec3> SlackStart(int n) {
    const double length = kSpacing * (n - 1), span = length / kSlack;
    auto parabola = [span](double depth) {
        return [span, depth](double x) { return 4.0 * depth * x * (x - span) / (span * span); };
    };
    auto arc = [&](double depth) {
        const auto y = parabola(depth);
        double l = 0.0;
        for (int i = 1; i <= 4000; ++i) {
            const double x0 = span * (i - 1) / 4000, x1 = span * i / 4000;
            l += std::hypot(x1 - x0, y(x1) - y(x0));
        }
        return l;
    };
    double lo = 0.0, hi = length;
    for (int i = 0; i < 60; ++i) (arc(0.5 * (lo + hi)) < length ? lo : hi) = 0.5 * (lo + hi);
    return AlongCurve(n, span, parabola(0.5 * (lo + hi)));
}

enum class Shape { Taut, Slack };

// The wall behind the taut chain: covers it however far it sags, its face kBoxGap clear of the
// particles' surface.
glm::vec3 WallHalfExtents(int n) {
    const float length = kSpacing * static_cast<float>(n - 1);
    return {0.5f * length + 1.0f, 0.5f * length + 1.0f, 0.5f};
}
glm::vec3 WallCentre(int n) {
    const float length = kSpacing * static_cast<float>(n - 1);
    return {0.5f * length, 0.0f, -(kRadius + kBoxGap + 0.5f)};
}

// Our chain: both ends pinned (rods also hold their end orientation), optionally with the box.
class OurChain {
public:
    OurChain(int n, bool rod, Shape shape, bool box) {
        std::shared_ptr<rc::LineBlueprint> bp;
        if (rod)
            bp = std::make_shared<rc::RodBlueprint>();
        else
            bp = std::make_shared<rc::RopeBlueprint>();
        bp->SetResolution(1.0f / kSpacing);
        bp->SetThickness(kRadius);
        const std::vector<glm::vec3> path =
            shape == Shape::Taut
                ? std::vector<glm::vec3>{{0, 0, 0}, {kSpacing * static_cast<float>(n - 1), 0, 0}}
                : SlackStart(n);
        for (size_t i = 0; i < path.size(); ++i) {
            const glm::vec3 d = i + 1 < path.size() ? path[i + 1] - path[i] : path[i] - path[i - 1];
            const glm::vec3 t = glm::normalize(d) * (0.1f * kSpacing);
            const std::string name =
                i == 0 ? "start" : (i + 1 == path.size() ? "end" : "cp_" + std::to_string(i));
            bp->Path().Add(path[i], -t, t, {0, 1, 0}, kMass, 0.01f, 1.0f, 0xFFFF0001u, glm::vec4(1), name);
        }
        bp->Path().Flush();
        bp->GenerateImmediate();
        actor_ = world_.CreateActor(rod ? rc::ActorKind::Rod : rc::ActorKind::Rope);
        // Taut ropes resist bending from straight; the slack rope bends freely, as a catenary does.
        world_.SetMaxBending(actor_, shape == Shape::Taut ? 0.0f : 1e3f);
        world_.SetBlueprint(actor_, bp);
        const auto& groups = bp->Groups();
        for (int g : {0, static_cast<int>(groups.size()) - 1}) {
            const rc::AttachmentId a = world_.CreateAttachment(actor_);
            world_.SetAttachmentGroup(a, g);
            world_.SetAttachmentOrientation(a, rod);
            rc::AttachmentTarget target;
            target.position = Position(groups[static_cast<size_t>(g)].particleIndices[0]);
            world_.SetAttachmentTarget(a, target);
        }
        if (box) {
            const glm::vec3 half = WallHalfExtents(n);
            rc::ColliderDesc c;
            c.shape = rc::ColliderShape::Box(half);
            c.position = WallCentre(n);
            box_ = physics_.CreateCollider(c);
            boxId_ = world_.AddCollider(box_, 0xFFFF0001u);
        }
        ref_.rest = Positions();
        ref_.origin = ref_.rest.front();
        ref_.length = world_.GetRestLength(actor_);
        if (shape == Shape::Slack)
            ref_.curve =
                std::make_unique<Catenary>(glm::distance(ref_.rest.front(), ref_.rest.back()), ref_.length);
    }
    void Step() { world_.Step(kDt, kSubsteps); }
    std::vector<glm::vec3> Positions() const {
        std::vector<glm::vec3> out;
        for (int i : world_.GetSolverIndices(actor_)) out.push_back(Position(i));
        return out;
    }
    const Reference& Ref() const { return ref_; }
    int Count() const { return world_.GetParticleCount(); }
    int Contacts() const { return world_.GetContactCandidateCount(); }
    int Tethers() const { return world_.GetTetherCount(); }
    float BoxForce() const { return box_ ? world_.GetColliderNormalForce(boxId_) : 0.0f; }

private:
    glm::vec3 Position(int solverIndex) const { return glm::vec3(world_.GetPositions()[solverIndex]); }

    rc::Log log_{rc::Log::kEchoNothing};
    rc::PhysicsWorld physics_{log_};  // holds the box; never stepped (the box does not move)
    rc::RopeWorld world_;
    rc::ActorId actor_;
    rc::PhysicsCollider* box_ = nullptr;
    rc::ColliderId boxId_{};
    Reference ref_;
};

// Bullet's rope: fixed ends, one iteration, collision margin of our particle radius; taut from
// btSoftBodyHelpers::CreateRope, slack linked through the same V as ours.
class BulletChain {
public:
    BulletChain(int n, bool bending, Shape shape, bool box)
        : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world_.getWorldInfo();
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.m_sparsesdf.Initialize();
        const float length = kSpacing * static_cast<float>(n - 1);
        if (shape == Shape::Taut) {
            body_ = btSoftBodyHelpers::CreateRope(info, btVector3(0, 0, 0), btVector3(length, 0, 0), n - 2,
                                                  1 | 2);
        } else {
            // Each link's rest length as placed.
            std::vector<btVector3> x;
            std::vector<btScalar> m(static_cast<size_t>(n), 1.0f);
            for (const glm::vec3& p : SlackStart(n)) x.emplace_back(p.x, p.y, p.z);
            body_ = new btSoftBody(&info, n, x.data(), m.data());
            for (int k = 0; k + 1 < n; ++k) body_->appendLink(k, k + 1);
            body_->setMass(0, 0);
            body_->setMass(n - 1, 0);
        }
        body_->m_cfg.piterations = 1;
        body_->getCollisionShape()->setMargin(kRadius);
        body_->setTotalMass(kMass * static_cast<float>(n));
        if (bending) body_->generateBendingConstraints(2, body_->m_materials[0]);
        world_.addSoftBody(body_);
        if (box) {
            const glm::vec3 half = WallHalfExtents(n), centre = WallCentre(n);
            boxShape_ = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(centre.x, centre.y, centre.z));
            motion_ = std::make_unique<btDefaultMotionState>(t);
            boxBody_ = std::make_unique<btRigidBody>(0.0f, motion_.get(), boxShape_.get());
            world_.addRigidBody(boxBody_.get());
        }
        ref_.rest = Positions();
        ref_.origin = ref_.rest.front();
        ref_.length = length;
        if (shape == Shape::Slack)
            ref_.curve =
                std::make_unique<Catenary>(glm::distance(ref_.rest.front(), ref_.rest.back()), length);
    }
    ~BulletChain() {
        if (boxBody_) world_.removeRigidBody(boxBody_.get());
        world_.removeSoftBody(body_);
        delete body_;
    }
    void Step() {
        for (int s = 0; s < kSubsteps; ++s) world_.stepSimulation(kDt / kSubsteps, 0);
    }
    std::vector<glm::vec3> Positions() const {
        std::vector<glm::vec3> out;
        for (int k = 0; k < body_->m_nodes.size(); ++k) {
            const btVector3& x = body_->m_nodes[k].m_x;
            out.emplace_back(x.x(), x.y(), x.z());
        }
        return out;
    }
    const Reference& Ref() const { return ref_; }
    int Count() const { return body_->m_nodes.size(); }
    int Contacts() const { return body_->m_rcontacts.size(); }
    int Tethers() const { return 0; }
    float BoxForce() const { return 0.0f; }

private:
    btSoftBodyRigidBodyCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btSoftRigidDynamicsWorld world_;
    btSoftBody* body_ = nullptr;
    std::unique_ptr<btBoxShape> boxShape_;
    std::unique_ptr<btDefaultMotionState> motion_;
    std::unique_ptr<btRigidBody> boxBody_;
    Reference ref_;
};

// Settle 2 s, keep the largest shape error over the next 8 s, then time steps.
// The benchmark library calls a benchmark more than once while it picks the iteration count:
// the 8 s watch runs the first time only.
template <class Chain>
void RunChain(benchmark::State& state, Chain& chain, Case c) {
    const int n = static_cast<int>(state.range(0));
    for (int s = 0; s < kSettleSteps; ++s) chain.Step();
    if (!gMeasured.count({c, n})) {
        Measured m;
        m.startError = chain.Ref().Error(chain.Ref().rest);
        for (int s = 0; s < kWatchedSteps; ++s) {
            chain.Step();
            m.shapeError = std::max(m.shapeError, chain.Ref().Error(chain.Positions()));
        }
        m.particles = chain.Count();
        m.contacts = chain.Contacts();
        m.tethers = chain.Tethers();
        m.boxForce = chain.BoxForce();
        gMeasured[{c, n}] = m;
    }
    const double worst = gMeasured[{c, n}].shapeError;
    for (auto _ : state) chain.Step();
    state.counters["particles"] = chain.Count();
    state.counters["shape_err"] = worst;
    // Time per particle-sub-step (the counter is per iteration, inverted: seconds per unit).
    state.counters["per_particle_substep"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * chain.Count() * kSubsteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int N(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_OurRope(benchmark::State& state) {
    OurChain chain(N(state), false, Shape::Taut, true);
    RunChain(state, chain, Case::OurRope);
}
void BM_OurRod(benchmark::State& state) {
    OurChain chain(N(state), true, Shape::Taut, true);
    RunChain(state, chain, Case::OurRod);
}
void BM_BulletRope(benchmark::State& state) {
    BulletChain chain(N(state), false, Shape::Taut, true);
    RunChain(state, chain, Case::BulletRope);
}
void BM_BulletRopeBending(benchmark::State& state) {
    BulletChain chain(N(state), true, Shape::Taut, true);
    RunChain(state, chain, Case::BulletRopeBend);
}
void BM_OurRopeSolverOnly(benchmark::State& state) {
    OurChain chain(N(state), false, Shape::Taut, false);
    RunChain(state, chain, Case::OurRopeSolverOnly);
}
void BM_BulletRopeBendingSolverOnly(benchmark::State& state) {
    BulletChain chain(N(state), true, Shape::Taut, false);
    RunChain(state, chain, Case::BulletRopeBendSolverOnly);
}
void BM_OurCatenary(benchmark::State& state) {
    OurChain chain(N(state), false, Shape::Slack, false);
    RunChain(state, chain, Case::OurCatenary);
}
void BM_BulletCatenary(benchmark::State& state) {
    BulletChain chain(N(state), false, Shape::Slack, false);
    RunChain(state, chain, Case::BulletCatenary);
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
BENCHMARK(BM_OurRopeSolverOnly)->Apply(Counts);
BENCHMARK(BM_BulletRopeBendingSolverOnly)->Apply(Counts);
BENCHMARK(BM_OurCatenary)->Apply(Counts);
BENCHMARK(BM_BulletCatenary)->Apply(Counts);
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
            // CPU time: the benchmark is single-threaded, and on a shared machine wall time also
            // counts the time other processes held the core.
            times[name] = r.cpu_accumulated_time / static_cast<double>(r.iterations) * 1e9;  // ns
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
    auto ns = [&](Case c, int n) {
        const auto it =
            reporter.times.find(std::string(kCaseNames[static_cast<int>(c)]) + "/" + std::to_string(n));
        const int particles = gMeasured[{c, n}].particles;
        return it == reporter.times.end() || particles == 0
                   ? 0.0
                   : it->second / (static_cast<double>(particles) * kSubsteps);
    };
    auto err = [](Case c, int n) { return gMeasured[{c, n}].shapeError; };
    auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : 0.0; };
    std::printf(
        "\nCPU ns per particle-sub-step (dt %.3f s, %d sub-steps, one iteration); shape error = largest "
        "deviation over "
        "2-10 s / length.\nTaut chains are pinned one rest length apart beside a static box within reach of "
        "every particle; our rope and rod carry tethers from their pins, Bullet's rope has none.\n",
        kDt, kSubsteps);
    for (int n : kCounts) {
        const Measured& ours = gMeasured[{Case::OurRope, n}];
        const Measured& bullet = gMeasured[{Case::BulletRopeBend, n}];
        std::printf(
            "detail N=%d ours_rope_ns=%.2f bullet_rope_ns=%.2f ratio=%.3f ours_rope_err=%.5f "
            "bullet_rope_err=%.5f\n",
            n, ns(Case::OurRope, n), ns(Case::BulletRope, n),
            ratio(ns(Case::OurRope, n), ns(Case::BulletRope, n)), err(Case::OurRope, n),
            err(Case::BulletRope, n));
        std::printf(
            "detail N=%d ours_rod_ns=%.2f bullet_rope_bend_ns=%.2f ratio=%.3f ours_rod_err=%.5f "
            "bullet_rope_bend_err=%.5f\n",
            n, ns(Case::OurRod, n), ns(Case::BulletRopeBend, n),
            ratio(ns(Case::OurRod, n), ns(Case::BulletRopeBend, n)), err(Case::OurRod, n),
            err(Case::BulletRopeBend, n));
        std::printf(
            "detail N=%d box ours_candidates=%d ours_box_force=%.3f bullet_contacts=%d ours_tethers=%d\n", n,
            ours.contacts, ours.boxForce, bullet.contacts, ours.tethers);
        std::printf(
            "detail N=%d solver_only ours_ns=%.2f bullet_ns=%.2f ratio=%.3f ours_err=%.5f bullet_err=%.5f\n",
            n, ns(Case::OurRopeSolverOnly, n), ns(Case::BulletRopeBendSolverOnly, n),
            ratio(ns(Case::OurRopeSolverOnly, n), ns(Case::BulletRopeBendSolverOnly, n)),
            err(Case::OurRopeSolverOnly, n), err(Case::BulletRopeBendSolverOnly, n));
        std::printf("detail N=%d catenary ours_ns=%.2f bullet_ns=%.2f start_err=%.5f ours_tethers=%d\n", n,
                    ns(Case::OurCatenary, n), ns(Case::BulletCatenary, n),
                    gMeasured[{Case::OurCatenary, n}].startError, gMeasured[{Case::OurCatenary, n}].tethers);
    }
    // Summary, like for like: our rope (distance and bending constraints, tethers) against
    // Bullet's rope with bending links, both with the box.
    for (int n : kCounts) {
        const double ours = ns(Case::OurRope, n), bullet = ns(Case::BulletRopeBend, n);
        std::printf(
            "rope N=%d ours_ns=%.2f bullet_ns=%.2f ratio=%.3f ours_shape_err=%.5f bullet_shape_err=%.5f\n", n,
            ours, bullet, ratio(ours, bullet), err(Case::OurRope, n), err(Case::BulletRopeBend, n));
    }
    for (int n : kCounts)
        std::printf("catenary N=%d ours_err=%.5f bullet_err=%.5f\n", n, err(Case::OurCatenary, n),
                    err(Case::BulletCatenary, n));
    std::printf("rod N=512 ours_ns=%.2f\n", ns(Case::OurRod, 512));
    const auto regen = reporter.times.find("BM_Regenerate200");
    std::printf("rope regenerate200_us=%.2f\n", regen == reporter.times.end() ? 0.0 : regen->second / 1000.0);
    benchmark::Shutdown();
    return 0;
}
