#pragma once
#include <btBulletDynamicsCommon.h>

namespace rc {

/// Bullet's discrete world with our own continuous collision: a body that moves more than its
/// motion threshold in a step sweeps its swept sphere through the broadphase, as Bullet does,
/// first to add a predictive contact for the solver and then to stop the integrated motion at
/// the first hit.
class CcdWorld : public btDiscreteDynamicsWorld {
public:
    CcdWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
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
    // The body's predicted pose after timeStep; true when it moves far enough to be swept.
    bool WantsSweep(btRigidBody& body, btScalar timeStep, btTransform& predicted) const;
    // Sweeps the body's swept sphere from its pose to `predicted` (keeping its rotation); true on
    // a hit met head-on before the end, described in hit.
    bool Sweep(btRigidBody& body, const btTransform& predicted, Hit& hit);
};

}  // namespace rc
