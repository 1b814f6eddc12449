#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/HandleTable.h"
#include "platform/scene/Routine.h"

namespace rc {

class Component;

/// Holds suspended routines by what they wait for and resumes them at the frame's fixed points.
class RoutineScheduler {
public:
    enum class Wait { Time, Frame, PhysicsStep, EndOfFrame };

    /// A scheduler for routines whose owners have slots in `handles` (its scene's table).
    explicit RoutineScheduler(const HandleTable& handles) : handles_(handles) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Start a routine owned by a component: runs its first step now.
    void Start(Component& owner, Routine routine);
    /// Destroy every waiting routine of an owner.
    void StopAll(const Component& owner);

    /// Register a suspended routine (called by the awaitables).
    void Suspend(Routine::Handle h, Wait wait, float seconds);

    /// Resume routines waiting on time (due) or on the next frame.
    void RunTimeAndFrame(double gameTime, uint64_t frame);
    /// Resume routines waiting for the physics step that just ran.
    void RunPhysicsStep(uint64_t physicsStep);
    /// Resume routines waiting for the end of this frame.
    void RunEndOfFrame();

    /// Current clocks, kept by the scene so waits can compute their targets.
    void SetClock(double gameTime, uint64_t frame, uint64_t physicsStep) {
        gameTime_ = gameTime;
        frame_ = frame;
        physicsStep_ = physicsStep;
    }
    /// Number of routines waiting (all kinds).
    size_t WaitingCount() const;

private:
    struct Entry {
        Routine::Handle handle;
        double resumeAt;
        uint64_t mark;  // frame or physics step at suspension
    };
    bool OwnerAlive(Routine::Handle h) const;
    static bool OwnedBy(Routine::Handle h, const Component& owner);
    void ResumeOrDrop(Routine::Handle h);
    void DestroyAll(std::vector<Entry>& list);
    /// Take a wait list whole and go through it once; `due` says which entries resume now, the
    /// others wait on (or are dropped with their dead owner).
    template <class Due>
    void RunPass(std::vector<Entry>& list, Due&& due);

    const HandleTable& handles_;
    std::vector<Entry> time_, frame_list_, physics_, endOfFrame_;
    // Lists taken out for a pass and the routines running now: StopAll reaches into both, so a
    // routine stopped during a pass never resumes.
    std::vector<std::vector<Entry>*> passes_;
    std::vector<Routine::Handle> running_;
    double gameTime_ = 0.0;
    uint64_t frame_ = 0;
    uint64_t physicsStep_ = 0;
};

}  // namespace rc
