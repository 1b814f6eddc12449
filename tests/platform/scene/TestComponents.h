#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace rc::test {

/// Records every hook it receives into a shared journal, tagged with its name.
class Probe : public Component {
    RC_COMPONENT(Probe)
public:
    static std::vector<std::string>& Journal();
    // Read when a hook runs, so changing it later leaves earlier entries as they were.
    std::string Tag = "probe";
    int Number = 0;
    Ref<SceneObject> Other;
    Ref<Probe> Peer;
    std::vector<Ref<SceneObject>> List;
    void Awake() override { Journal().push_back(Tag + ".Awake"); }
    void OnEnable() override { Journal().push_back(Tag + ".OnEnable"); }
    void OnDisable() override { Journal().push_back(Tag + ".OnDisable"); }
    void Start() override { Journal().push_back(Tag + ".Start"); }
    void Update() override { Journal().push_back(Tag + ".Update"); }
    void LateUpdate() override { Journal().push_back(Tag + ".LateUpdate"); }
    void FixedUpdate() override { Journal().push_back(Tag + ".FixedUpdate"); }
    void OnDestroy() override { Journal().push_back(Tag + ".OnDestroy"); }
    void Ping() { Journal().push_back(Tag + ".Ping"); }
};

/// A registered subclass that declares no hooks of its own: it has Probe's.
class Relay : public Probe {
    RC_COMPONENT(Relay)
};

/// A second type for searches.
class Marker : public Component {
    RC_COMPONENT(Marker)
public:
    int Id = 0;
};

}  // namespace rc::test
