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

bool RoutineScheduler::OwnerAlive(Routine::Handle h) {
    auto& p = h.promise();
    auto* owner = static_cast<Component*>(Object::Resolve(p.ownerIndex, p.ownerGeneration));
    return owner && !owner->IsDestroyed();
}

void RoutineScheduler::ResumeOrDrop(Routine::Handle h) {
    if (!OwnerAlive(h)) {
        h.destroy();
        return;
    }
    h.resume();
    if (h.done()) h.destroy();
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
            auto& p = list[i].handle.promise();
            if (p.ownerIndex == owner.HandleIndex() && p.ownerGeneration == owner.HandleGeneration())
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
}

void RoutineScheduler::Suspend(Routine::Handle h, Wait wait, float seconds) {
    switch (wait) {
        case Wait::Time: time_.push_back({h, gameTime_ + static_cast<double>(seconds), frame_}); break;
        case Wait::Frame: frame_list_.push_back({h, 0.0, frame_}); break;
        case Wait::PhysicsStep: physics_.push_back({h, 0.0, physicsStep_}); break;
        case Wait::EndOfFrame: endOfFrame_.push_back({h, 0.0, frame_}); break;
    }
}

void RoutineScheduler::RunTimeAndFrame(double gameTime, uint64_t frame) {
    gameTime_ = gameTime;
    frame_ = frame;
    // Time waits first, then next-frame waits; each list is taken whole so that a routine
    // suspending again during this pass waits for a later frame.
    for (std::vector<Entry>* list : {&time_, &frame_list_}) {
        std::vector<Entry> pending;
        pending.swap(*list);
        for (auto& e : pending) {
            const bool due = e.mark < frame && (list != &time_ || gameTime + 1e-9 >= e.resumeAt);
            if (due)
                ResumeOrDrop(e.handle);
            else if (!OwnerAlive(e.handle))
                e.handle.destroy();
            else
                list->push_back(e);
        }
    }
}

void RoutineScheduler::RunPhysicsStep(uint64_t physicsStep) {
    physicsStep_ = physicsStep;
    std::vector<Entry> pending;
    pending.swap(physics_);
    for (auto& e : pending) {
        if (e.mark < physicsStep)
            ResumeOrDrop(e.handle);
        else
            physics_.push_back(e);
    }
}

void RoutineScheduler::RunEndOfFrame() {
    std::vector<Entry> pending;
    pending.swap(endOfFrame_);
    for (auto& e : pending) ResumeOrDrop(e.handle);
}

size_t RoutineScheduler::WaitingCount() const {
    return time_.size() + frame_list_.size() + physics_.size() + endOfFrame_.size();
}

}  // namespace rc
