/*
 * Couples the scene's Rigidbody and Collider components to the PhysicsWorld. A step pushes
 * component changes into the world, advances it and writes body poses back; event delivery then
 * reads the list that step left in the world, so it has to run before the next step clears it. A
 * world collider's user data leads from events and query hits back to the component. Components
 * are held as plain pointers and are not owned here.
 */
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <utility>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/ParseContext.h"
#include "platform/scene/Scene.h"

namespace rc {
namespace {

// Takes a layer as an index or as a name known to the given table. It relies on ctx.Fail not
// returning: the last path has no return value.
int ParseLayer(const nlohmann::json& j, const CollisionLayers& layers, ParseContext& ctx) {
    if (j.is_number_integer()) {
        // Read as 64 bits and range-checked before narrowing: 4294967296 is rejected here, while a
        // direct cast to int would turn it into layer 0.
        const int64_t v = j.get<int64_t>();
        if (v < 0 || v >= CollisionLayers::kCount) ctx.Fail("layer index out of range 0..31");
        return static_cast<int>(v);
    }
    if (j.is_string()) {
        const int layer = layers.FromName(j.get<std::string>());
        if (layer < 0) ctx.Fail("unknown layer \"" + j.get<std::string>() + "\"");
        return layer;
    }
    ctx.Fail("expected a layer name or index");
}

}  // namespace

// Registers first and adopts last, so that components connecting from Adopt meet a registered
// system. The scratch size covers overlap queries of up to 64 results.
PhysicsSystem::PhysicsSystem(Scene& scene) : scene_(&scene), world_(scene.GetLog()) {
    scene.AddSystem(this);
    scene.Provide(this);
    scratch_.resize(64);
    Adopt();
}

PhysicsSystem::~PhysicsSystem() {
    scene_->RemoveSystem(this);
    // Another system may have been provided since; its entry must stay.
    if (scene_->System<PhysicsSystem>() == this) scene_->Provide<PhysicsSystem>(nullptr);
    // The world objects die with the world; the components just let go.
    for (Collider* c : colliders_) {
        // Cleared so that a component outliving the system keeps no handle into the world, which
        // is destroyed with this object's members right after this body.
        c->handle_ = nullptr;
        c->system_ = nullptr;
    }
    for (Rigidbody* b : bodies_) {
        b->handle_ = nullptr;
        b->system_ = nullptr;
    }
}

void PhysicsSystem::AddBody(Rigidbody& body) {
    bodies_.push_back(&body);
    ++topology_;
}

void PhysicsSystem::RemoveBody(Rigidbody& body) {
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &body), bodies_.end());
    ++topology_;
}

void PhysicsSystem::AddCollider(Collider& collider) {
    colliders_.push_back(&collider);
}

void PhysicsSystem::RemoveCollider(Collider& collider) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider), colliders_.end());
}

// Connects rigidbodies before colliders, so the bodies are already there when the colliders
// connect. The system_ test leaves out components that are connected already.
void PhysicsSystem::Adopt() {
    // Components enabled before the system existed.
    for (Rigidbody* b : scene_->FindObjectsOfType<Rigidbody>())
        if (b->IsActiveAndEnabled() && b->system_ == nullptr) b->Connect(*this);
    for (Collider* c : scene_->FindObjectsOfType<Collider>())
        if (c->IsActiveAndEnabled() && c->system_ == nullptr) c->Connect(*this);
}

void PhysicsSystem::LoadSettings(const nlohmann::json& settings, ParseContext& ctx) {
    if (!settings.is_object()) ctx.Fail("expected an object");
    // Edited as a copy and handed over once at the end: the world refilters a single time, and a
    // failure in the layer data leaves its old layers in force.
    CollisionLayers layers = world_.Layers();
    for (const auto& [key, value] : settings.items()) {
        PointerScope s(ctx, key);
        if (key == "gravity") {
            world_.SetGravity(FieldTraits<glm::vec3>::Parse(value, ctx));
        } else if (key == "queriesHitTriggers") {
            world_.SetQueriesHitTriggers(FieldTraits<bool>::Parse(value, ctx));
        } else if (key == "substeps") {
            const int n = FieldTraits<int>::Parse(value, ctx);
            if (n < 1) ctx.Fail("expected at least 1");
            SetSubsteps(n);
        } else if (key == "bodySteps") {
            const int n = FieldTraits<int>::Parse(value, ctx);
            if (n < 0) ctx.Fail("expected at least 0");
            world_.SetBodySteps(n);
        } else if (key != "layers" && key != "ignore") {
            ctx.Fail("unknown field \"" + key + "\"");
        }
    }
    // Names first, so that "ignore" may use them.
    if (settings.contains("layers")) {
        PointerScope s(ctx, std::string("layers"));
        const auto names = FieldTraits<std::vector<std::string>>::Parse(settings["layers"], ctx);
        if (names.size() > static_cast<size_t>(CollisionLayers::kCount)) ctx.Fail("more than 32 layers");
        // The position in the array is the layer index; layers past the end of the list are not
        // renamed.
        for (size_t i = 0; i < names.size(); ++i) layers.SetName(static_cast<int>(i), names[i]);
    }
    if (settings.contains("ignore")) {
        PointerScope s(ctx, std::string("ignore"));
        const nlohmann::json& pairs = settings["ignore"];
        if (!pairs.is_array()) ctx.Fail("expected an array of layer pairs");
        for (size_t i = 0; i < pairs.size(); ++i) {
            PointerScope e(ctx, i);
            if (!pairs[i].is_array() || pairs[i].size() != 2) ctx.Fail("expected a pair [layerA, layerB]");
            int ab[2];
            for (size_t k = 0; k < 2; ++k) {
                PointerScope side(ctx, k);
                ab[k] = ParseLayer(pairs[i][k], layers, ctx);
            }
            // Pairs are only switched off here; those not listed keep the setting the world
            // already had. With "Ball" as layer 1, ["Ball", 3] stops collisions between layers 1
            // and 3.
            layers.SetCollision(ab[0], ab[1], false);
        }
    }
    world_.SetLayers(layers);
}

// Bodies sync before colliders. The size is read again on each pass, so the index stays in range
// if a list changes meanwhile.
void PhysicsSystem::SyncAll() {
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->Sync();
    for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->Sync(false);
}

void PhysicsSystem::PhysicsStep(Scene&, float dt) {
    SyncAll();
    world_.Step(dt, substeps_);
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->WriteBack();
}

// The user data must have been stored as a Collider pointer, since a cast from void does not
// adjust the address of a derived class.
Collider* PhysicsSystem::ColliderOf(const PhysicsCollider* collider) {
    return collider != nullptr ? static_cast<Collider*>(collider->UserData()) : nullptr;
}

template <class Fn>
void PhysicsSystem::ForEachReceiver(Collider& self, Fn&& fn) {
    // The collider's object, and its rigidbody's object when that is another one.
    SceneObject* targets[2] = {&self.GameObject(), nullptr};
    // Without the comparison, a collider on the rigidbody's own object would have its components
    // called twice for one event.
    if (Rigidbody* rb = self.AttachedRigidbody(); rb != nullptr && &rb->GameObject() != targets[0])
        targets[1] = &rb->GameObject();
    for (SceneObject* o : targets) {
        if (o == nullptr) continue;
        const size_t count = o->Components().size();  // components added by a handler wait
        for (size_t i = 0; i < count && i < o->Components().size(); ++i) {
            Component* c = o->Components()[i].get();
            if (c->IsActiveAndEnabled() && !c->IsDestroyed()) fn(*c);
        }
    }
}

void PhysicsSystem::DeliverTrigger(Collider& self, Collider& other) {
    ForEachReceiver(self, [&](Component& c) { c.OnTriggerEnter(other); });
}

// sign is 1 when self is the event's a and -1 when it is b, so on both sides the normal points
// toward self and the velocity is other's minus self's. If a falls at (0,-3,0) onto a resting b, a
// is told (0,3,0) and b (0,-3,0).
void PhysicsSystem::DeliverCollision(Collider& self, Collider& other, const ContactEvent& e, float sign) {
    Collision collision;
    Rigidbody* otherBody = other.AttachedRigidbody();
    collision.gameObject = otherBody != nullptr ? &otherBody->GameObject() : &other.GameObject();
    collision.collider = &other;
    collision.rigidbody = otherBody;
    collision.point = e.point;
    collision.normal = sign * e.normal;                       // the event's normal points from b to a
    collision.relativeVelocity = -sign * e.relativeVelocity;  // the event's is a's minus b's
    ForEachReceiver(self, [&](Component& c) { c.OnCollisionEnter(collision); });
}

void PhysicsSystem::DeliverEvents(Scene&) {
    // Handlers may disable colliders: their entries then read null and are skipped.
    const size_t count = world_.Events().size();
    for (size_t i = 0; i < count; ++i) {
        for (int side = 0; side < 2; ++side) {
            // Copied anew for each side, because a handler run for the first side may have nulled
            // a collider in the stored event.
            const ContactEvent e = world_.Events()[i];
            Collider* self = ColliderOf(side == 0 ? e.a : e.b);
            Collider* other = ColliderOf(side == 0 ? e.b : e.a);
            if (self == nullptr || other == nullptr) continue;
            if (e.kind == ContactKind::TriggerEnter)
                DeliverTrigger(*self, *other);
            else
                DeliverCollision(*self, *other, e, side == 0 ? 1.0f : -1.0f);
        }
    }
}

int PhysicsSystem::OverlapSphere(glm::vec3 center, float radius, Collider** out, int capacity,
                                 uint32_t layerMask, QueryTriggers triggers) {
    if (out == nullptr || capacity <= 0) return 0;
    if (scratch_.size() < static_cast<size_t>(capacity)) scratch_.resize(static_cast<size_t>(capacity));
    const int n = world_.OverlapSphere(center, radius, scratch_.data(), capacity, layerMask, triggers);
    int written = 0;
    // World colliders without a component are dropped, so fewer than n may be written.
    for (int i = 0; i < n; ++i)
        if (Collider* c = ColliderOf(scratch_[static_cast<size_t>(i)])) out[written++] = c;
    return written;
}

bool PhysicsSystem::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, ColliderHit* hit,
                            uint32_t layerMask, QueryTriggers triggers) {
    RaycastHit h;
    if (!world_.Raycast(origin, direction, maxDistance, &h, layerMask, triggers)) return false;
    if (hit != nullptr) {
        // May be null although the ray hit, when the world collider has no component behind it.
        hit->collider = ColliderOf(h.collider);
        hit->point = h.point;
        hit->normal = h.normal;
        hit->distance = h.distance;
    }
    return true;
}

}  // namespace rc
