/*
 * Parks suspended coroutines in lists by what they wait for and resumes them when the scene runs
 * the matching pass. An awaitable finds its scheduler through the promise, which Start fills in
 * before the first resume, and Suspend files the handle with the current clock values. A handle
 * sits in a wait list, in the list of a pass under way or on the running stack, and whoever takes
 * it out must file it again or destroy it.
 */
#include "platform/scene/RoutineScheduler.h"

#include "platform/scene/Component.h"

namespace rc {

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->Suspend(h, RoutineScheduler::Wait::Time, seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->Suspend(h, RoutineScheduler::Wait::Frame, 0.0f);
}
void NextPhysicsStep::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->Suspend(h, RoutineScheduler::Wait::PhysicsStep, 0.0f);
}
void EndOfFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->Suspend(h, RoutineScheduler::Wait::EndOfFrame, 0.0f);
}

RoutineScheduler::~RoutineScheduler() {
    DestroyAll(time_);
    DestroyAll(frame_list_);
    DestroyAll(physics_);
    DestroyAll(endOfFrame_);
}

void RoutineScheduler::DestroyAll(std::vector<Entry>& list) {
    for (auto& e : list) e.handle.destroy();
    list.clear();
}

bool RoutineScheduler::OwnerAlive(Routine::Handle h) const {
    auto& p = h.promise();
    auto* owner = static_cast<Component*>(handles_.Resolve(p.ownerIndex, p.ownerGeneration));
    return owner && !owner->IsDestroyed();
}

// Index and generation must both match, so two components that held the same slot at different
// times count as different owners.
bool RoutineScheduler::OwnedBy(Routine::Handle h, const Component& owner) {
    const auto& p = h.promise();
    return p.ownerIndex == owner.HandleIndex() && p.ownerGeneration == owner.HandleGeneration();
}

// After the resume, the handle is either finished or stopped and destroyed here, or it has been
// filed again by Suspend and belongs to that list. The running list acts as a stack because a
// routine may Start another one while it runs.
void RoutineScheduler::ResumeOrDrop(Routine::Handle h) {
    if (!OwnerAlive(h)) {
        h.destroy();
        return;
    }
    running_.push_back(h);
    h.resume();
    running_.pop_back();
    // A routine stopped while it ran did not register its next wait; its frame goes now.
    if (h.done() || h.promise().stopped) h.destroy();
}

void RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    auto& p = h.promise();
    p.scheduler = this;
    p.ownerIndex = owner.HandleIndex();
    p.ownerGeneration = owner.HandleGeneration();
    ResumeOrDrop(h);
}

void RoutineScheduler::StopAll(const Component& owner) {
    auto drop = [&](std::vector<Entry>& list) {
        size_t w = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (OwnedBy(list[i].handle, owner))
                list[i].handle.destroy();
            else
                list[w++] = list[i];
        }
        list.resize(w);
    };
    drop(time_);
    drop(frame_list_);
    drop(physics_);
    drop(endOfFrame_);
    // Entries of a pass under way: emptied in place, the pass skips them.
    for (std::vector<Entry>* pass : passes_)
        for (Entry& e : *pass)
            if (e.handle && OwnedBy(e.handle, owner)) {
                e.handle.destroy();
                e.handle = {};
            }
    // A running routine cannot be destroyed under itself: it is marked and dropped when it
    // next suspends or ends.
    for (Routine::Handle h : running_)
        if (OwnedBy(h, owner)) h.promise().stopped = true;
}

// Returning early for a stopped routine leaves its handle in no list, which is why ResumeOrDrop
// can destroy it.
void RoutineScheduler::Suspend(Routine::Handle h, Wait wait, float seconds) {
    if (h.promise().stopped) return;
    switch (wait) {
        case Wait::Time:
            // At game time 10.0 a wait of 1.5 is due at 11.5. The frame mark makes even a zero
            // wait begun in Update of frame 8 last until frame 9.
            time_.push_back({h, gameTime_ + static_cast<double>(seconds), frame_});
            break;
        case Wait::Frame:
            frame_list_.push_back({h, 0.0, frame_});
            break;
        case Wait::PhysicsStep:
            // A wait begun in FixedUpdate while the count is 4 gets mark 4 and resumes once that
            // step raises the count to 5.
            physics_.push_back({h, 0.0, physicsStep_});
            break;
        case Wait::EndOfFrame:
            endOfFrame_.push_back({h, 0.0, frame_});
            break;
    }
}

template <class Due>
void RoutineScheduler::RunPass(std::vector<Entry>& list, Due&& due) {
    // The list is taken whole so that a routine suspending again during this pass waits for a
    // later one.
    std::vector<Entry> pending;
    pending.swap(list);
    passes_.push_back(&pending);
    for (size_t i = 0; i < pending.size(); ++i) {
        Entry e = pending[i];  // not const: some libraries declare destroy() non-const
        // Cleared before the resume, so a StopAll from inside the routine finds it in the running
        // list and marks it instead of destroying a frame that is executing.
        pending[i].handle = {};
        if (!e.handle) continue;  // stopped earlier in this pass
        if (due(e))
            ResumeOrDrop(e.handle);
        else if (!OwnerAlive(e.handle))
            e.handle.destroy();
        else
            list.push_back(e);
    }
    passes_.pop_back();
}

// A routine resumed by the time pass that then waits for the next frame is filed with mark equal
// to this frame, so the second pass keeps it. The 1e-9 absorbs rounding in the summed game time.
void RoutineScheduler::RunTimeAndFrame(double gameTime, uint64_t frame) {
    gameTime_ = gameTime;
    frame_ = frame;
    // Time waits first, then next-frame waits.
    RunPass(time_, [&](const Entry& e) { return e.mark < frame && gameTime + 1e-9 >= e.resumeAt; });
    RunPass(frame_list_, [&](const Entry& e) { return e.mark < frame; });
}

void RoutineScheduler::RunPhysicsStep(uint64_t physicsStep) {
    physicsStep_ = physicsStep;
    RunPass(physics_, [&](const Entry& e) { return e.mark < physicsStep; });
}

void RoutineScheduler::RunEndOfFrame() {
    // No mark is checked: a wait begun earlier in this frame ends in it, and taking the list whole
    // is what defers a renewed wait.
    RunPass(endOfFrame_, [](const Entry&) { return true; });
}

size_t RoutineScheduler::WaitingCount() const {
    return time_.size() + frame_list_.size() + physics_.size() + endOfFrame_.size();
}

}  // namespace rc
