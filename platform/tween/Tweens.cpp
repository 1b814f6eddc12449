/*
 * Stores the running tweens and moves them on once per LateFrame. The creating methods fill in a
 * Tween and pass it to Start, which gives it an id; later control goes through that id. StartIfDue
 * fixes the start value once, and Advance works out each new value and writes it to the target.
 * Ending a tween marks it dead, and Advance erases dead ones after its loop, so lookups have to
 * skip them. Completion callbacks run after the loops over the list, because they may start tweens
 * and so move the stored ones.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace rc {

namespace {

int Steps(int vibrato, float duration) {
    return std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
}

glm::vec3 RandomUnit(Random& rng) {
    // Uniform on the sphere: a random height and a random angle around the axis.
    const float z = rng.Range(-1.0f, 1.0f);
    const float a = rng.Range(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace

Tweens::Tweens(Random& rng) : rng_(rng) {}
Tweens::~Tweens() = default;

Tweens::Id Tweens::Start(Tween t) {
    t.id = nextId_++;
    // Without a delay the start value is read now; otherwise Advance has it read once the delay
    // has passed.
    if (t.delay <= 0.0f) StartIfDue(t);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

// Does not look at the delay itself, so Complete, Kill and PlayBackwards can use it to get the
// start value early. Rewind leaves the started flag set, so a restart keeps the first start value.
void Tweens::StartIfDue(Tween& t) {
    if (t.started) return;
    SceneObject* o = t.target.Get();
    if (!o) return;
    t.started = true;
    if (!t.fromSet) t.from = Tween::Read(*o, t.property);
}

void Tweens::Apply(Tween& t, const glm::vec3& v) {
    if (SceneObject* o = t.target.Get(); o && !o->IsDestroyed()) Tween::Write(*o, t.property, v);
}

void Tweens::CompleteOscillations(const SceneObject& o, TweenProperty p) {
    for (Tween& t : tweens_) {
        if (t.dead || t.target.Get() != &o || t.property != p) continue;
        if (t.kind != TweenKind::Punch && t.kind != TweenKind::Shake) continue;
        // Puts the rest value back, so that the next punch or shake does not take a half-swung
        // scale as its start.
        if (t.started) Apply(t, t.from);
        t.dead = true;
    }
}

Tweens::Id Tweens::PunchScale(Transform& tr, glm::vec3 strength, float duration, int vibrato,
                              float elasticity) {
    SceneObject& o = tr.Owner();
    CompleteOscillations(o, TweenProperty::LocalScale);
    Tween t;
    t.target = &o;
    t.kind = TweenKind::Punch;
    t.property = TweenProperty::LocalScale;
    t.duration = duration;
    t.ease = Ease::Linear;
    // Out along the strength, back past the start by the elasticity, smaller at every step.
    const int n = Steps(vibrato, duration);
    t.points.push_back(glm::vec3(0.0f));
    for (int i = 0; i < n - 1; ++i) {
        // With n = 4 the fades are 1, 0.75 and 0.5, so the offsets are strength, -0.75 *
        // elasticity * strength and 0.5 * strength between two zeros.
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        t.points.push_back(i % 2 == 0 ? strength * fade : -strength * (elasticity * fade));
    }
    t.points.push_back(glm::vec3(0.0f));
    return Start(std::move(t));
}

Tweens::Id Tweens::ShakeScale(Transform& tr, glm::vec3 strength, float duration, int vibrato,
                              float randomness) {
    SceneObject& o = tr.Owner();
    CompleteOscillations(o, TweenProperty::LocalScale);
    Tween t;
    t.target = &o;
    t.kind = TweenKind::Shake;
    t.property = TweenProperty::LocalScale;
    t.duration = duration;
    t.ease = Ease::Linear;
    Random& rng = rng_;
    // A spread of 0 reverses the direction exactly at each step and 1 makes it fully random; the
    // default of 90 degrees gives 0.5.
    const float spread = std::clamp(randomness, 0.0f, 180.0f) / 180.0f;
    const int n = Steps(vibrato, duration);
    glm::vec3 dir = RandomUnit(rng);
    t.points.push_back(glm::vec3(0.0f));
    for (int i = 0; i < n - 1; ++i) {
        // Each step swings roughly opposite to the last, spread by the randomness.
        const glm::vec3 mixed = glm::mix(-dir, RandomUnit(rng), spread);
        // The two directions can cancel out, and a vector near zero cannot be normalised, so the
        // last direction is kept.
        if (glm::length(mixed) > 1e-4f) dir = glm::normalize(mixed);
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        t.points.push_back(dir * strength * fade);
    }
    t.points.push_back(glm::vec3(0.0f));
    return Start(std::move(t));
}

// Start reads the start value from the target at once, as the delay is zero here. A delay set
// later through Find postpones the motion but not that reading.
Tweens::Id Tweens::To(SceneObject& o, TweenProperty p, glm::vec3 to, float duration, Ease ease) {
    Tween t;
    t.target = &o;
    t.property = p;
    t.to = to;
    t.duration = duration;
    t.ease = ease;
    return Start(std::move(t));
}

Tweens::Id Tweens::FromTo(SceneObject& o, TweenProperty p, glm::vec3 from, glm::vec3 to, float duration,
                          Ease ease) {
    Tween t;
    t.target = &o;
    t.property = p;
    t.from = from;
    // The target does not jump to `from` until an Advance, since Start writes nothing to it.
    t.fromSet = true;
    t.to = to;
    t.duration = duration;
    t.ease = ease;
    return Start(std::move(t));
}

Tweens::Id Tweens::MoveTo(Transform& t, glm::vec3 p, float duration, Ease ease) {
    return To(t.Owner(), TweenProperty::LocalPosition, p, duration, ease);
}

Tweens::Id Tweens::ScaleTo(Transform& t, glm::vec3 s, float duration, Ease ease) {
    return To(t.Owner(), TweenProperty::LocalScale, s, duration, ease);
}

Tweens::Id Tweens::FadeTo(SceneObject& o, float alpha, float duration, Ease ease) {
    return To(o, TweenProperty::Alpha, glm::vec3(alpha, 0.0f, 0.0f), duration, ease);
}

Tweens::Id Tweens::Path(SceneObject& o, std::vector<glm::vec3> waypoints, float duration, PathType type,
                        Ease ease) {
    Tween t;
    t.target = &o;
    t.kind = TweenKind::Path;
    t.property = TweenProperty::LocalPosition;
    t.points = std::move(waypoints);
    t.pathType = type;
    t.duration = duration;
    t.ease = ease;
    return Start(std::move(t));
}

// The pointer is good only until tweens_ changes, which Start and Advance can do; hold on to the
// id instead.
Tween* Tweens::Find(Id id) {
    for (Tween& t : tweens_)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

const Tween* Tweens::FindConst(Id id) const {
    for (const Tween& t : tweens_)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

int Tweens::Kill(const Transform& t, bool complete) {
    return Kill(t.Owner(), complete);
}

int Tweens::Kill(const SceneObject& o, bool complete) {
    std::vector<std::function<void()>> done;
    int n = 0;
    for (Tween& t : tweens_) {
        if (t.dead || t.target.Get() != &o) continue;
        if (complete && !t.complete) {
            // EndValue can depend on `from`, which a tween still in its delay may not have read.
            StartIfDue(t);
            Apply(t, t.EndValue());
            if (t.onComplete) done.push_back(t.onComplete);
        }
        t.dead = true;
        ++n;
    }
    for (auto& f : done) f();
    return n;
}

bool Tweens::Kill(Id id, bool complete) {
    Tween* t = Find(id);
    if (!t) return false;
    std::function<void()> done;
    if (complete && !t->complete) {
        StartIfDue(*t);
        Apply(*t, t->EndValue());
        done = t->onComplete;
    }
    t->dead = true;
    if (done) done();
    return true;
}

void Tweens::Play(Id id) {
    if (Tween* t = Find(id)) t->paused = false;
}

void Tweens::Pause(Id id) {
    if (Tween* t = Find(id)) t->paused = true;
}

void Tweens::TogglePause(Id id) {
    if (Tween* t = Find(id)) t->paused = !t->paused;
}

void Tweens::PlayBackwards(Id id) {
    Tween* t = Find(id);
    if (!t) return;
    // The backward branch of Advance samples without starting the tween, so `from` has to be known
    // here.
    StartIfDue(*t);
    // A completed tween goes back from its end; one that loops forever goes back from where it is.
    if (t->complete) t->elapsed = t->delay + t->TotalDuration();
    t->complete = false;
    t->backwards = true;
    t->paused = false;
}

void Tweens::PlayForward(Id id) {
    Tween* t = Find(id);
    if (!t) return;
    t->backwards = false;
    t->paused = false;
}

void Tweens::Rewind(Id id) {
    Tween* t = Find(id);
    if (!t) return;
    // Elapsed time includes the delay, so Restart waits through it again.
    t->elapsed = 0.0f;
    t->complete = false;
    t->paused = true;
    t->backwards = false;
    // A tween that has not started may not know `from` yet, so there is no start value to write.
    if (t->started) Apply(*t, t->ValueAt(0.0f));
}

void Tweens::Restart(Id id) {
    Rewind(id);
    if (Tween* t = Find(id)) t->paused = false;
}

void Tweens::Complete(Id id) {
    Tween* t = Find(id);
    if (!t || t->complete) return;
    StartIfDue(*t);
    Apply(*t, t->EndValue());
    t->complete = true;
    // Copied because the callback may start tweens and move the one that holds it; t is not used
    // after the call.
    std::function<void()> done = t->onComplete;
    if (t->autoKill) t->dead = true;
    if (done) done();
}

bool Tweens::IsPlaying(Id id) const {
    const Tween* t = FindConst(id);
    return t && !t->paused && !t->complete;
}

int Tweens::CountOf(const SceneObject& o) const {
    int n = 0;
    for (const Tween& t : tweens_)
        if (!t.dead && t.target.Get() == &o) ++n;
    return n;
}

size_t Tweens::Count() const {
    return static_cast<size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
}

void Tweens::Advance(float dt, float unscaledDt) {
    std::vector<std::function<void()>> done;
    for (Tween& t : tweens_) {
        if (t.dead) continue;
        SceneObject* o = t.target.Get();
        // Tested before the pause check, so paused tweens of destroyed objects are removed too.
        if (!o || o->IsDestroyed()) {
            t.dead = true;
            continue;
        }
        if (t.paused || t.complete) continue;
        const float step = t.unscaled ? unscaledDt : dt;
        if (t.backwards) {
            // Back toward the start: it stops on the start value, paused, and does not complete.
            t.elapsed = std::max(t.elapsed - step, t.delay);
            // With a delay of 0.5, elapsed 0.6 and a step of 0.2, the limit gives 0.5, so active
            // is exactly 0 and the tween stops.
            const float active = t.elapsed - t.delay;
            Apply(t, t.ValueAt(active));
            if (active <= 0.0f) t.paused = true;
            continue;
        }
        t.elapsed += step;
        if (t.elapsed < t.delay) continue;
        StartIfDue(t);
        const float active = t.elapsed - t.delay;
        // A tween of zero duration completes as soon as its delay is over; one that loops forever
        // has an infinite total and goes on.
        if (active >= t.TotalDuration()) {
            Apply(t, t.EndValue());
            t.complete = true;
            if (t.onComplete) done.push_back(t.onComplete);
            if (t.autoKill) t.dead = true;
        } else {
            Apply(t, t.ValueAt(active));
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                  tweens_.end());
    // Callbacks last: they may start new tweens.
    for (auto& f : done) f();
}

void Tweens::LateFrame(Scene& scene, float dt) {
    // Only the game-time step is passed in, so the unscaled one comes from the scene's time.
    Advance(dt, scene.GetTime().unscaledDeltaTime);
}

}  // namespace rc
