#pragma once
#include "game/balls/AllBallsManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/scene/Scene.h"

namespace rc {

/// How the balls reach the round's other pieces through the hub: the registry (AllBallsMgr),
/// the drawing handler (through InGameMgr) and the rope handler (CurDrawRope). While the hub
/// does not carry the registry yet, the scene is searched for it instead.
class BallsHub {
public:
    /// The ball registry.
    template <class Hub> static AllBallsManager* AllBalls(Hub* rgom) {
        if (!rgom) return nullptr;
        if constexpr (requires { rgom->AllBallsMgr; }) return Raw(rgom->AllBallsMgr);
        else return rgom->GetScene().template FindObjectOfType<AllBallsManager>();
    }
    /// The round's drawing handler object, or null.
    template <class Hub> static SceneObject* DrawHandler(Hub* rgom) {
        if (!rgom || !rgom->InGameMgr) return nullptr;
        return rgom->InGameMgr->GetCurDrawHandler();
    }
    /// True while the scene's rope handler is set.
    template <class Hub> static bool HasRopeHandler(Hub* rgom) {
        if (!rgom) return false;
        if constexpr (requires { rgom->CurDrawRope; }) return static_cast<bool>(rgom->CurDrawRope);
        else return false;
    }

private:
    template <class T> static T* Raw(T* p) { return p; }
    template <class T> static T* Raw(const Ref<T>& r) { return r.Get(); }
};

}  // namespace rc
