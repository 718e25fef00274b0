/*
 * Checks how two surfaces' friction and bounciness merge into one value, first through a table of
 * mode pairs and then through a bouncy ball against the default material.
 */
#include "Engine/Physics/PhysicMaterial.h"

#include <gtest/gtest.h>

using Mode = PhysicMaterialCombine;

// When the modes differ, one of them decides alone. For 0.5 with Multiply against 0.4 with Maximum
// the result is the larger value, 0.5, and not the product, 0.2.
TEST(PhysicMaterialTest, CombineTakesTheHigherMode) {
    struct Case {
        float a;
        Mode ma;
        float b;
        Mode mb;
        float expected;
    } cases[] = {
        {0.2f, Mode::Average, 0.6f, Mode::Average, 0.4f},
        {0.2f, Mode::Minimum, 0.6f, Mode::Minimum, 0.2f},
        {0.2f, Mode::Multiply, 0.6f, Mode::Multiply, 0.12f},
        {0.2f, Mode::Maximum, 0.6f, Mode::Maximum, 0.6f},
        // mixed modes: maximum > multiply > minimum > average, whichever side asks
        {0.55f, Mode::Maximum, 0.0f, Mode::Average, 0.55f},
        {0.0f, Mode::Average, 0.55f, Mode::Maximum, 0.55f},
        {0.5f, Mode::Multiply, 0.4f, Mode::Maximum, 0.5f},
        {0.5f, Mode::Minimum, 0.4f, Mode::Multiply, 0.2f},
        {0.5f, Mode::Average, 0.4f, Mode::Minimum, 0.4f},
        {0.5f, Mode::Multiply, 0.4f, Mode::Average, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PhysicMaterial::Combine(c.a, c.ma, c.b, c.mb), c.expected)
            << c.a << " mode " << int(c.ma) << " with " << c.b << " mode " << int(c.mb);
}

TEST(PhysicMaterialTest, DefaultMaterialAndTheBallAgainstIt) {
    const PhysicMaterial d = PhysicMaterial::Default();
    EXPECT_EQ(d.dynamicFriction, 0.6f);
    EXPECT_EQ(d.staticFriction, 0.6f);
    EXPECT_EQ(d.bounciness, 0.0f);
    EXPECT_EQ(d.frictionCombine, Mode::Average);
    EXPECT_EQ(d.bounceCombine, Mode::Average);

    PhysicMaterial ball;
    ball.name = "Ball";
    ball.bounciness = 0.55f;
    ball.dynamicFriction = ball.staticFriction = 0.35f;
    ball.bounceCombine = Mode::Maximum;
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedBounciness(ball, d), 0.55f);
    // The ball leaves its friction mode unset, and the result is the average: (0.35 + 0.6) / 2 =
    // 0.475.
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedFriction(ball, d), 0.475f);
    // Swapping the arguments must not change the result; averaging would give 0.275 instead.
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedBounciness(d, ball), 0.55f);
}
