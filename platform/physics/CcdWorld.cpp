#include "platform/physics/CcdWorld.h"

namespace rc {
namespace {

// Distance the time-of-impact search may report a hit at, and more: spheres that stay further
// apart than this over a sweep are never hit.
constexpr btScalar kMissSlack = 0.01f;

// The nearest hit of a sweep, skipping the swept body itself, objects its filters or the
// broadphase filter keep it from, objects without a contact response, and hits it moves away from.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(btCollisionObject* me, btScalar radius, const btVector3& from, const btVector3& to,
                  btOverlappingPairCache* pairs, btDispatcher* dispatcher)
        : ClosestConvexResultCallback(from, to),
          me_(me),
          radius_(radius),
          pairs_(pairs),
          dispatcher_(dispatcher) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == me_) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        if (pairs_->getOverlapFilterCallback() != nullptr &&
            !pairs_->needsBroadphaseCollision(proxy, me_->getBroadphaseHandle()))
            return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return dispatcher_->needsCollision(me_, other) && dispatcher_->needsResponse(me_, other) &&
               !MissesSphere(*other);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (result.m_hitCollisionObject == me_ || !result.m_hitCollisionObject->hasContactResponse())
            return 1.0f;
        // Motion away from the surface, or into it by less than the allowed penetration, is no hit.
        if (result.m_hitNormalLocal.dot(Motion()) >= -allowedPenetration) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    btScalar allowedPenetration = 0.0f;

private:
    btVector3 Motion() const { return m_convexToWorld - m_convexFromWorld; }

    // True when the sweep cannot hit a sphere head-on: it moves away from the sphere's centre
    // (the contact normal then never opposes the motion), or its path stays clear of the sphere.
    bool MissesSphere(const btCollisionObject& other) const {
        const btCollisionShape* shape = other.getCollisionShape();
        if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
        const btVector3 motion = Motion();
        const btVector3 toCentre = other.getWorldTransform().getOrigin() - m_convexFromWorld;
        const btScalar along = toCentre.dot(motion);
        if (along <= 0.0f) return true;
        const btScalar length2 = motion.length2();
        const btVector3 nearest = along >= length2 ? motion : motion * (along / length2);
        const btScalar reach = radius_ + static_cast<const btSphereShape*>(shape)->getRadius() + kMissSlack;
        return (toCentre - nearest).length2() > reach * reach;
    }

    btCollisionObject* me_;
    btScalar radius_;
    btOverlappingPairCache* pairs_;
    btDispatcher* dispatcher_;
};

// Up to this many objects a plain scan of their broadphase boxes is cheaper than the
// broadphase's own traversal with a sweep's set-up.
constexpr int kScanLimit = 64;

// False when no object the broadphase could hand a sweep from `from` to `to` passes its filters:
// the sweep then has no hit. A leaf the broadphase visits overlaps the sweep's box, so scanning
// every leaf box against that box (a little larger) finds all of them. The leaf boxes are the
// broadphase's own, grown and possibly left from before bodies moved earlier in this step: an
// object's current box could miss a body that moved into the path, which the broadphase hands on.
bool MayHit(const btCollisionObjectArray& objects, const SweepCallback& sweep, const btVector3& from,
            const btVector3& to, btScalar radius) {
    const btScalar grow = radius + kMissSlack;
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btDbvtVolume box =
        btDbvtVolume::FromMM(lo - btVector3(grow, grow, grow), hi + btVector3(grow, grow, grow));
    for (int i = 0; i < objects.size(); ++i) {
        auto* proxy = static_cast<btDbvtProxy*>(objects[i]->getBroadphaseHandle());
        if (proxy != nullptr && Intersect(proxy->leaf->volume, box) && sweep.needsCollision(proxy))
            return true;
    }
    return false;
}

}  // namespace

CcdWorld::CcdWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                   btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}

bool CcdWorld::WantsSweep(const btRigidBody& body, const btVector3& to) const {
    const btScalar threshold2 = body.getCcdSquareMotionThreshold();
    return getDispatchInfo().m_useContinuous && threshold2 != 0.0f &&
           threshold2 < (to - body.getWorldTransform().getOrigin()).length2() &&
           body.getCollisionShape()->isConvex();
}

bool CcdWorld::Sweep(btRigidBody& body, const btVector3& to, Hit& hit) {
    const btTransform& from = body.getWorldTransform();
    const btScalar radius = body.getCcdSweptSphereRadius();
    SweepCallback sweep(&body, radius, from.getOrigin(), to, getBroadphase()->getOverlappingPairCache(),
                        getDispatcher());
    sweep.allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
    sweep.m_collisionFilterGroup = body.getBroadphaseProxy()->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = body.getBroadphaseProxy()->m_collisionFilterMask;
    if (m_collisionObjects.size() <= kScanLimit &&
        !MayHit(m_collisionObjects, sweep, from.getOrigin(), to, radius))
        return false;
    btSphereShape sphere(radius);
    convexSweepTest(&sphere, from, btTransform(from.getBasis(), to), sweep);
    if (!sweep.hasHit() || !(sweep.m_closestHitFraction < 1.0f)) return false;
    hit.object = sweep.m_hitCollisionObject;
    hit.normal = sweep.m_hitNormalWorld;
    hit.fraction = sweep.m_closestHitFraction;
    return true;
}

void CcdWorld::createPredictiveContacts(btScalar timeStep) {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        body.setHitFraction(1.0f);
        if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
        // Where the body would be after the step, as its integration moves it; the sweep keeps
        // the body's rotation, so that is all it needs.
        const btTransform& from = body.getWorldTransform();
        const btVector3 to = from.getOrigin() + body.getLinearVelocity() * timeStep;
        Hit hit;
        if (!WantsSweep(body, to) || !Sweep(body, to, hit)) continue;
        // A contact at the point of impact, for the solver to keep the body from passing it.
        const btVector3 travel = (to - from.getOrigin()) * hit.fraction;
        const btScalar distance = travel.dot(-hit.normal);
        btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, hit.object);
        m_predictiveManifolds.push_back(manifold);
        const btVector3 pointB = from.getOrigin() + travel;
        const btVector3 localB = hit.object->getWorldTransform().inverse() * pointB;
        const btManifoldPoint point(btVector3(0.0f, 0.0f, 0.0f), localB, hit.normal, distance);
        btManifoldPoint& added = manifold->getContactPoint(manifold->addManifoldPoint(point, true));
        added.m_combinedRestitution = 0.0f;
        added.m_combinedFriction = gCalculateCombinedFrictionCallback(&body, hit.object);
        added.m_positionWorldOnA = from.getOrigin();
        added.m_positionWorldOnB = pointB;
    }
}

void CcdWorld::integrateTransforms(btScalar timeStep) {
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        body.setHitFraction(1.0f);
        if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
        body.predictIntegratedTransform(timeStep, predicted);
        Hit hit;
        if (WantsSweep(body, predicted.getOrigin()) && Sweep(body, predicted.getOrigin(), hit)) {
            // Stop at the point of impact; the contact there is resolved in the next step.
            body.setHitFraction(hit.fraction);
            body.predictIntegratedTransform(timeStep * hit.fraction, predicted);
            body.setHitFraction(0.0f);
        }
        body.proceedToTransform(predicted);
    }
}

}  // namespace rc
