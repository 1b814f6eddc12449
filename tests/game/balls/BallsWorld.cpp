/*
 * Builds an engine-backed scene in which tests place spawners, cups, boxes, balls and rods piece
 * by piece. The constructor makes the hub and the registry and links them; the Add helpers then
 * hang level pieces under Level and hand Hub to the components they initialise. Nothing advances
 * until Step runs engine frames. AddRod works through Solver, so AddDrawHandler has to be called
 * before it.
 */
#include "BallsWorld.h"

#include "game/flow/InGameManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/ui/TextLabel.h"

namespace rc::test {

namespace {
// Points the hub at the registry once the hub carries that reference.
template <class Hub>
void WireRegistry(Hub* hub, AllBallsManager* registry) {
    // Because Hub is a template parameter, the assignment is dropped for a hub type without this
    // member, and the call then does nothing instead of failing to compile.
    if constexpr (requires { hub->AllBallsMgr; }) hub->AllBallsMgr = registry;
}
}  // namespace

BallsWorld::BallsWorld(float dt) : dt_(dt) {
    EngineOptions o;
    o.dataDir = ROLLCUP_TEST_ASSET_DIR;
    o.seed = 5;
    engine_ = std::make_unique<Engine>(o);
    // physics_ stays null when the scene already has a physics system, and the destructor's reset
    // of it then does nothing.
    if (!GetScene().System<PhysicsSystem>()) physics_ = std::make_unique<PhysicsSystem>(GetScene());

    SceneObject* managers = GetScene().CreateObject("Managers");
    Hub = managers->AddComponent<RefGOManager>();
    Hub->BallTemplate = engine_->Assets().GetTemplate("templates/Ball");
    SceneObject* balls = GetScene().CreateObject("AllBalls");
    Registry = balls->AddComponent<AllBallsManager>();
    Registry->RGOM = Hub;
    Registry->RopeDirDebugTemplate = engine_->Assets().GetTemplate("templates/RopeDirDebug");
    WireRegistry(Hub, Registry);
    Level = GetScene().CreateObject("Level");
}

BallsWorld::~BallsWorld() {
    // Components let go of the physics system before the scene goes.
    physics_.reset();
    // Reverse member order would give the same sequence; the explicit resets keep it even if the
    // declarations are reordered.
    engine_.reset();
}

void BallsWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Frame(dt_);
}

// The spawner comes back Idle: frames release no balls until the caller runs StartSpawning.
BallSpawnerManager* BallsWorld::AddSpawner(int count, glm::vec3 position) {
    SceneObject* o = GetScene().CreateObject("Spawner", Level);
    o->GetTransform().SetPosition(position);
    auto* s = o->AddComponent<BallSpawnerManager>();
    s->TargetSpawnCt = count;
    s->Init(Hub);
    return s;
}

BallCollectorManager* BallsWorld::AddCup(int target, glm::vec3 position, glm::vec3 size) {
    SceneObject* o = GetScene().CreateObject("Cup", Level);
    o->GetTransform().SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->Size = size;
    box->IsTrigger = true;
    // The trigger box and the label child both exist before the cup component is added, so Init
    // runs on a complete cup.
    SceneObject* label = GetScene().CreateObject("Counter", o);
    label->AddComponent<TextLabel>()->World = true;
    auto* cup = o->AddComponent<BallCollectorManager>();
    cup->Init(Hub, target);
    return cup;
}

BallCollectorManager* BallsWorld::AddShippedCup(int target, glm::vec3 position) {
    SceneObject* o = GetScene().Instantiate(*engine_->Assets().GetTemplate("templates/Cup"), Level);
    o->GetTransform().SetPosition(position);
    // Fetched, not added as in AddCup: the template has to carry this component itself.
    auto* cup = o->GetComponent<BallCollectorManager>();
    cup->Init(Hub, target);
    return cup;
}

BallKillBoxManager* BallsWorld::AddKillBox(glm::vec3 position, glm::vec3 size) {
    SceneObject* o = GetScene().CreateObject("KillBox", Level);
    o->GetTransform().SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->Size = size;
    box->IsTrigger = true;
    auto* k = o->AddComponent<BallKillBoxManager>();
    k->Init(Hub);
    return k;
}

SceneObject* BallsWorld::AddBox(glm::vec3 position, glm::vec3 size) {
    SceneObject* o = GetScene().CreateObject("Box", Level);
    o->GetTransform().SetPosition(position);
    o->AddComponent<BoxCollider>()->Size = size;
    return o;
}

SceneObject* BallsWorld::AddLooseBox(glm::vec3 position, glm::vec3 size) {
    SceneObject* o = AddBox(position, size);
    o->SetName("LooseBox");
    // The body is what makes this box dynamic, as AddBox alone leaves a static one; freezing z
    // keeps it in the plane of play.
    auto* rb = o->AddComponent<Rigidbody>();
    rb->FreezePositionZ = true;
    return o;
}

BallInactiveManager* BallsWorld::AddDormantBall(glm::vec3 position) {
    SceneObject* o = GetScene().Instantiate(*Hub->BallTemplate, Level);
    o->SetName("DormantBall");
    o->GetTransform().SetPosition(position);
    auto* d = o->AddComponent<BallInactiveManager>();
    d->Init(Hub);
    return d;
}

BallManager* BallsWorld::AddStrayBall(glm::vec3 position) {
    SceneObject* o = GetScene().Instantiate(*Hub->BallTemplate, Level);
    o->SetName("StrayBall");
    o->GetTransform().SetPosition(position);
    return o->GetComponent<BallManager>();
}

SceneObject* BallsWorld::AddDrawHandler() {
    // Links the round both ways, so the handler can be reached from Hub through InGameMgr and
    // CurDrawHandler. A second call would redirect these links and Solver to new objects while the
    // old ones stay in the scene.
    auto* round = GetScene().CreateObject("InGame")->AddComponent<InGameManager>();
    round->RGOM = Hub;
    Hub->InGameMgr = round;
    SceneObject* handler = GetScene().CreateObject("DrawHandler", Level);
    Solver = GetScene().CreateObject("Solver", handler)->AddComponent<RopeSolver>();
    round->CurDrawHandler = handler;
    return handler;
}

RodActor* BallsWorld::AddRod(const std::vector<glm::vec3>& points) {
    // Counted before the new child exists, so the names start at 0: the first rod is "Rod
    // Transform - 0", the next ends in 1.
    const size_t k = Solver->GameObject().Children().size();
    SceneObject* o = GetScene().CreateObject("Rod Transform - " + std::to_string(k), &Solver->GameObject());
    auto* rod = o->AddComponent<RodActor>();
    auto bp = std::make_shared<RodBlueprint>();
    bp->SetResolution(0.0f);  // one particle per control point
    for (const glm::vec3& p : points) bp->Path().Add(ControlPoint{.position = p});
    // The path is flushed after its last point and the particles are generated before
    // SetBlueprint, so the rod receives a finished blueprint.
    bp->Path().Flush();
    bp->GenerateImmediate();
    rod->SetBlueprint(bp);
    return rod;
}

}  // namespace rc::test
