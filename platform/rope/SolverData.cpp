/*
 * Keeps the parallel particle and segment arrays equally long and in the same order, so one index
 * fits them all. Moving a later range down over a gap leaves old values behind it, which a
 * following Resize can cut off.
 */
#include "platform/rope/SolverData.h"

#include <algorithm>

namespace rc {
namespace {

// Copies front to back, so the ranges may overlap as long as to lies below from: moving 4 entries
// from 5 to 3 reads 5 before writing over it.
template <class T>
void Move(std::vector<T>& v, int from, int to, int count) {
    std::copy(v.begin() + from, v.begin() + from + count, v.begin() + to);
}

}  // namespace

// Existing entries keep their values; new ones have zero inverse mass, hence immovable, and no
// owner (-1) until filled in.
void ParticleArrays::Resize(int n) {
    positions.resize(n, glm::vec4(0.0f));
    previous.resize(n, glm::vec4(0.0f));
    velocities.resize(n, glm::vec4(0.0f));
    invMass.resize(n, 0.0f);
    baseInvMass.resize(n, 0.0f);
    contactInvMass.resize(n, 0.0f);
    radius.resize(n, 0.0f);
    filter.resize(n, 0u);
    actor.resize(n, -1);
}

void ParticleArrays::MoveDown(int from, int to, int count) {
    Move(positions, from, to, count);
    Move(previous, from, to, count);
    Move(velocities, from, to, count);
    Move(invMass, from, to, count);
    Move(baseInvMass, from, to, count);
    Move(contactInvMass, from, to, count);
    Move(radius, from, to, count);
    Move(filter, from, to, count);
    Move(actor, from, to, count);
}

void SegmentArrays::Resize(int n) {
    restLength.resize(n, 0.0f);
    invRestLength.resize(n, 0.0f);
    broken.resize(n, 0);
    tension.resize(n, 0.0f);
    orientation.resize(n, glm::quat(1, 0, 0, 0));
    previousOrientation.resize(n, glm::quat(1, 0, 0, 0));
    angularVelocity.resize(n, glm::vec3(0.0f));
    invInertia.resize(n, 0.0f);
    baseInvInertia.resize(n, 0.0f);
    restDarboux.resize(n, glm::quat(1, 0, 0, 0));
    invDenom.resize(n, 0.0f);
    invDenomBend.resize(n, 0.0f);
    solveC.resize(n, 0.0f);
    solveInv.resize(n, 0.0f);
    solveD.resize(n, glm::vec3(0.0f));
    bendC.resize(n, 0.0f);
    bendInv.resize(n, 0.0f);
}

// The arrays from invDenom onwards stay where they are, so their values no longer match the moved
// segments and must be computed again before use.
void SegmentArrays::MoveDown(int from, int to, int count) {
    Move(restLength, from, to, count);
    Move(invRestLength, from, to, count);
    Move(broken, from, to, count);
    Move(tension, from, to, count);
    Move(orientation, from, to, count);
    Move(previousOrientation, from, to, count);
    Move(angularVelocity, from, to, count);
    Move(invInertia, from, to, count);
    Move(baseInvInertia, from, to, count);
    Move(restDarboux, from, to, count);
}

}  // namespace rc
