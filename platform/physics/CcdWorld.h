#pragma once
#include <btBulletDynamicsCommon.h>

namespace rc {

/// Bullet's discrete world with our own continuous collision: a body that moves more than its
/// motion threshold in a step sweeps its swept sphere through the broadphase, as Bullet does,
/// first to add a predictive contact for the solver and then to stop the integrated motion at
/// the first hit. The sweeps give Bullet's own results; they only leave out the spheres they
/// cannot hit head-on, before the costly time-of-impact search, and skip the broadphase
/// traversal when nothing near the path is left to hit. (Restitution of the predictive contacts,
/// off in Bullet by default, is not applied.)
class CcdWorld : public btDiscreteDynamicsWorld {
public:
    CcdWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* config);

protected:
    void createPredictiveContacts(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    struct Hit {
        const btCollisionObject* object = nullptr;
        btVector3 normal{0.0f, 0.0f, 0.0f};
        btScalar fraction = 1.0f;
    };
    // True when a body moving from its pose to `to` in a step moves far enough to be swept.
    bool WantsSweep(const btRigidBody& body, const btVector3& to) const;
    // Sweeps the body's swept sphere from its pose to `to` (keeping its rotation); true on a hit
    // met head-on before the end, described in hit.
    bool Sweep(btRigidBody& body, const btVector3& to, Hit& hit);
};

}  // namespace rc
