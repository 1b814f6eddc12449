/*
 * Checks the two forms of the collision rules, 32-bit filter words and a matrix of 32 layers, and
 * that they agree for the layers both can express. A filter word keeps categories in its low 16
 * bits and a mask in its high 16; two words collide when each one's mask shares a bit with the
 * other's categories. LayerFilterWord joins the two forms by building such a word from a layer and
 * its matrix row.
 */
#include <gtest/gtest.h>

#include "platform/physics/CollisionFilter.h"
#include "platform/physics/CollisionLayers.h"

namespace rc {
namespace {

TEST(CollisionFilter, PairTable) {
    struct Case {
        uint32_t a, b;
        bool collide;
    };
    // Gives 0xFFFF0001: belongs to category bit 0 and wants every category.
    const uint32_t all = MakeFilter(0x0001, 0xFFFF);
    const Case cases[] = {
        {all, all, true},
        {MakeFilter(0x0001, 0x0002), MakeFilter(0x0002, 0x0001), true},   // each wants the other
        {MakeFilter(0x0001, 0x0002), MakeFilter(0x0002, 0x0004), false},  // b does not want a
        {MakeFilter(0x0001, 0x0004), MakeFilter(0x0002, 0x0001), false},  // a does not want b
        {MakeFilter(0x0003, 0x0004), MakeFilter(0x0004, 0x0002), true},   // any shared bit counts
        {0x00000002u, all, false},                                        // 2: category 1, mask empty
        {all, 0x00000002u, false},
        {0xFFFF0000u, all, false},  // wants everything, belongs to nothing
        {MakeFilter(0x8000, 0x8000), MakeFilter(0x8000, 0x8000), true},  // top bits stay in their halves
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FiltersCollide(c.a, c.b), c.collide) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(FiltersCollide(c.b, c.a), c.collide) << "symmetry " << std::hex << c.a << " " << c.b;
    }
    // The halves differ, so swapping them in the packed word 0xABCD1234 would show.
    EXPECT_EQ(FilterCategories(MakeFilter(0x1234, 0xABCD)), 0x1234u);
    EXPECT_EQ(FilterMask(MakeFilter(0x1234, 0xABCD)), 0xABCDu);
}

TEST(CollisionFilter, LayerWordMatchesTheMatrix) {
    CollisionLayers layers;
    // One call must clear both directions, while 3 with 3 is a single cell on the diagonal; the
    // loop below covers both cases.
    layers.SetCollision(3, 5, false);
    layers.SetCollision(3, 3, false);
    // Stops at 16 because a word has only 16 category bits. A word of 0, as layer 20 gets,
    // collides with nothing.
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(FiltersCollide(LayerFilterWord(a, layers.Mask(a)), LayerFilterWord(b, layers.Mask(b))),
                      layers.Collide(a, b))
                << a << " " << b;
    EXPECT_EQ(LayerFilterWord(20, layers.Mask(20)), 0u);  // no 16-bit category
}

TEST(CollisionLayers, MatrixIsSymmetricAndNamed) {
    CollisionLayers layers;
    EXPECT_TRUE(layers.Collide(0, 31));
    layers.SetCollision(8, 31, false);
    EXPECT_FALSE(layers.Collide(8, 31));
    EXPECT_FALSE(layers.Collide(31, 8));
    EXPECT_TRUE(layers.Collide(8, 30));
    // Only bit 31 is cleared: 0xFFFFFFFF less 0x80000000.
    EXPECT_EQ(layers.Mask(8), 0x7FFFFFFFu);
    // Layers run from 0 to 31; an index outside that range collides with nothing.
    EXPECT_FALSE(layers.Collide(-1, 0));
    EXPECT_FALSE(layers.Collide(0, 32));
    layers.SetCollision(8, 31, true);
    EXPECT_EQ(layers.Mask(31), 0xFFFFFFFFu);

    layers.SetName(8, "Ball");
    EXPECT_EQ(layers.FromName("Ball"), 8);
    EXPECT_EQ(layers.FromName("Default"), 0);
    EXPECT_EQ(layers.FromName("Nope"), -1);
    EXPECT_EQ(layers.FromName(""), -1);
    EXPECT_EQ(layers.Name(8), "Ball");
}

}  // namespace
}  // namespace rc
