#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/CcdWorld.h"

namespace rc::test {
namespace {

enum class Sweeps { Bullet, Ours, None };

// A crowd of small fast balls poured into a funnel with a peg in its neck, in a world that runs
// Bullet's own sweeps, ours, or none; the balls sweep as the game's do (half their radius of
// motion in a step, 0.9 of their radius swept).
struct Funnel {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape wall{btVector3(1.5f, 0.05f, 1.0f)};
    btSphereShape peg{0.09f};
    btSphereShape ball{0.1f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Funnel(Sweeps sweeps) {
        if (sweeps == Sweeps::Bullet)
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        else
            world = std::make_unique<CcdWorld>(&dispatcher, &broadphase, &solver, &config);
        world->getDispatchInfo().m_useContinuous = sweeps != Sweeps::None;
        world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
        AddStatic(wall, btTransform(btQuaternion(btVector3(0, 0, 1), -0.6f), btVector3(-1.6f, 0.0f, 0.0f)));
        AddStatic(wall, btTransform(btQuaternion(btVector3(0, 0, 1), 0.6f), btVector3(1.6f, 0.0f, 0.0f)));
        AddStatic(wall, btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -2.0f, 0.0f)));
        AddStatic(peg, btTransform(btQuaternion::getIdentity(), btVector3(0.05f, -0.9f, 0.0f)));
        for (int i = 0; i < 20; ++i) {
            btVector3 inertia;
            ball.calculateLocalInertia(1.0f, inertia);
            auto body = std::make_unique<btRigidBody>(1.0f, nullptr, &ball, inertia);
            body->setCenterOfMassTransform(btTransform(btQuaternion::getIdentity(),
                                                       btVector3(-0.9f + 0.09f * i, 1.5f + 0.23f * i, 0.0f)));
            body->setLinearVelocity(btVector3(0.7f - 0.07f * i, -6.0f, 0.0f));
            body->setLinearFactor(btVector3(1.0f, 1.0f, 0.0f));
            body->setRestitution(0.2f);
            body->setCcdMotionThreshold(0.05f);
            body->setCcdSweptSphereRadius(0.09f);
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~Funnel() {
        for (auto& body : bodies) world->removeRigidBody(body.get());
    }

    void AddStatic(btCollisionShape& shape, const btTransform& pose) {
        auto body = std::make_unique<btRigidBody>(0.0f, nullptr, &shape);
        body->setCenterOfMassTransform(pose);
        world->addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
    void Step() { world->stepSimulation(0.02f, 0, 0.02f); }
    // True when every body stands exactly where it stands in the other world.
    bool SameAs(const Funnel& other) const {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const btTransform& a = bodies[i]->getWorldTransform();
            const btTransform& b = other.bodies[i]->getWorldTransform();
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    if (a.getBasis()[k][j] != b.getBasis()[k][j]) return false;
            for (int k = 0; k < 3; ++k)
                if (a.getOrigin()[k] != b.getOrigin()[k]) return false;
        }
        return true;
    }
};

// Our sweeps skip only the work that cannot find a hit: the balls move bit for bit as with
// Bullet's own, where leaving the sweeps out moves them differently.
TEST(CcdWorldTest, MovesBodiesExactlyAsBulletsOwnSweeps) {
    Funnel bullet(Sweeps::Bullet), ours(Sweeps::Ours), none(Sweeps::None);
    bool sweepsMatter = false;
    for (int step = 0; step < 150; ++step) {
        bullet.Step();
        ours.Step();
        none.Step();
        ASSERT_TRUE(ours.SameAs(bullet)) << "step " << step;
        sweepsMatter = sweepsMatter || !none.SameAs(bullet);
    }
    EXPECT_TRUE(sweepsMatter);
}

}  // namespace
}  // namespace rc::test
