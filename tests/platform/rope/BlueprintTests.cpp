/*
 * Checks the way from control points to simulated particles. Path edits are flushed, the blueprint
 * generates particles, groups and rest data from them, and a RopeWorld actor given that blueprint
 * gets its particles in arrays shared with other actors. The tests pin down which particle belongs
 * to which control point, how resolution sets the count, and how solver indices move when actors
 * come and go.
 */
#include <gtest/gtest.h>

#include "RopeTestWorld.h"

namespace rc::test {
namespace {

ControlPoint Cp(const glm::vec3& p, const std::string& name) {
    ControlPoint c;
    c.position = p;
    c.name = name;
    return c;
}

TEST(Blueprint, GeneratesOneGroupPerControlPointInPathOrder) {
    RopeBlueprint bp;
    bp.SetResolution(10.0f);
    bp.SetThickness(0.05f);
    bp.Path().Add(Cp({0, 0, 0}, "a"));
    bp.Path().Add(Cp({1, 0, 0}, "b"));
    bp.Path().Add(Cp({1, 0, 0}, "same place"));
    bp.Path().Add(Cp({1, 1, 0}, "c"));
    // Inserting at the front shifts the earlier points, so groups must follow path order and not
    // the order of the calls.
    bp.Path().Insert(0, Cp({-1, 0, 0}, "first"));
    bp.GenerateImmediate();
    EXPECT_EQ(bp.ParticleCount(), 0) << "edits take effect only after Flush";

    bp.Path().Flush();
    bp.GenerateImmediate();
    const auto& groups = bp.Groups();
    ASSERT_EQ(groups.size(), 5u);
    const char* names[] = {"first", "a", "b", "same place", "c"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(groups[i].name, names[i]);
        ASSERT_EQ(groups[i].particleIndices.size(), 1u);
        // The comparison is exact: a control point has a particle right on it, not merely the
        // nearest sample along the curve.
        EXPECT_EQ(glm::vec3(bp.RestPositions()[groups[i].particleIndices[0]]),
                  bp.Path().Points()[i].position);
    }
    // Groups follow the chain; a coincident control point shares its predecessor's particle.
    EXPECT_EQ(groups[0].particleIndices[0], 0);
    EXPECT_EQ(groups[3].particleIndices[0], groups[2].particleIndices[0]);
    EXPECT_EQ(groups[4].particleIndices[0], bp.ParticleCount() - 1);
    // Resolution 10: spacing 0.1 over a path of length 3.
    EXPECT_EQ(bp.ParticleCount(), 31);
    EXPECT_NEAR(bp.RestLength(), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bp.Radii()[7], 0.05f);
}

TEST(Blueprint, ResolutionSetsParticleSpacing) {
    struct Case {
        float resolution;
        // Each span of length 2 is divided separately. Resolution 4 gives 8 segments per span, so
        // 17 particles; 2.6 gives 5.2, which becomes 5 and so 11 particles; 0 still leaves one
        // segment per span, hence 3.
        int particles;
    } cases[] = {{0.0f, 3}, {1.0f, 5}, {4.0f, 17}, {2.6f, 11}};
    for (const Case& c : cases) {
        auto bp =
            RopeTestWorld::MakeBlueprint<RodBlueprint>({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, c.resolution, 0.1f);
        EXPECT_EQ(bp->ParticleCount(), c.particles) << "resolution " << c.resolution;
        EXPECT_NEAR(bp->RestLength(), 4.0f, 1e-3f);
        // Orientations belong to the segments between particles, so there is one fewer than there
        // are particles.
        EXPECT_EQ(static_cast<int>(bp->RestOrientations().size()), c.particles - 1);
    }
}

TEST(Actor, BlueprintAssignmentRebuildsParticlesAndElementsFollowTheRestLength) {
    RopeWorld w;
    auto first = RopeTestWorld::MakeBlueprint<RopeBlueprint>({{0, 5, 0}, {1, 5, 0}}, 5.0f, 0.05f);
    auto bp = RopeTestWorld::MakeBlueprint<RodBlueprint>({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, 1.0f, 0.05f);
    const ActorId other = w.CreateActor(ActorKind::Rope);
    w.SetBlueprint(other, first);
    const ActorId rod = w.CreateActor(ActorKind::Rod);
    // An actor without a blueprint can be queried: it has no element and a rest length of zero.
    EXPECT_FALSE(w.GetElementAt(rod, 0.5f).has_value());
    EXPECT_EQ(w.GetRestLength(rod), 0.0f);

    w.SetBlueprint(rod, bp);
    EXPECT_NEAR(w.GetRestLength(rod), 4.0f, 1e-3f);
    auto idx = w.GetSolverIndices(rod);
    ASSERT_EQ(idx.size(), 5u);  // 0,0 - 1,0 - 1,1 - 1,2 - 1,3
    // The rod's particles come after those of the actor that received its blueprint first.
    EXPECT_EQ(idx[0], first->ParticleCount());
    EXPECT_EQ(w.GetParticleCount(), first->ParticleCount() + 5);

    // Normalised position by rest length: 0.3 of 4 lies on the second segment.
    struct Case {
        float mu;
        // With a rest length of 4 and segments of 1, mu 0.45 is 1.8 along, in segment 1, and 0.8
        // is 3.2, in segment 3. At 1.0 the distance 4 would start a segment 4 that does not exist,
        // so the last one is returned, as it is for 2.0.
        int segment;
    } cases[] = {{0.0f, 0}, {0.3f, 1}, {0.45f, 1}, {0.8f, 3}, {1.0f, 3}, {2.0f, 3}};
    for (const Case& c : cases) {
        const auto e = w.GetElementAt(rod, c.mu);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->firstParticle, idx[c.segment]) << "mu " << c.mu;
        EXPECT_EQ(e->secondParticle, idx[c.segment + 1]) << "mu " << c.mu;
    }

    // Removing the other actor closes the gap: indices shift, positions stay.
    const glm::vec3 end(w.GetPositions()[idx[4]]);
    w.DestroyActor(other);
    // Indices must be fetched again after DestroyActor, because the rod's block has moved down to
    // start at 0.
    idx = w.GetSolverIndices(rod);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(glm::vec3(w.GetPositions()[idx[4]]), end);
    EXPECT_EQ(w.GetElementAt(rod, 1.0f)->firstParticle, 3);

    // Assigning a null blueprint removes the particles but keeps the actor, so its id still
    // answers the queries below.
    w.SetBlueprint(rod, nullptr);
    EXPECT_TRUE(w.GetSolverIndices(rod).empty());
    EXPECT_EQ(w.GetParticleCount(), 0);
    EXPECT_EQ(w.GetRestLength(rod), 0.0f);
}

}  // namespace
}  // namespace rc::test
