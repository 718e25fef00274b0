/*
 * Checks the pad that packs six axes into signed bytes and the buttons into bits. Q turns a float
 * into a byte, Controls turns a pad into car controls, From goes back, and Canonical brings any
 * pad into the range that Q can give.
 */
#include "Runtime/Net/NetPad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The value is scaled by 127 and rounded: 0.5 gives 63.5, which goes to the even 64. NaN becomes
// 0, and infinities end at ±127.
TEST(NetPad, QuantisesHalvesToEvenAndClamps) {
    const struct {
        float v;
        int q;
    } cases[] = {{0.0f, 0},     {0.5f, 64},  {-0.5f, -64}, {1.0f, 127},   {1.5f, 127},
                 {-2.0f, -127}, {-1.0f, -127}, {1.0f / 127, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 127}, {-std::numeric_limits<float>::infinity(), -127}};
    for (const auto& c : cases)
        EXPECT_EQ(NetPad::Q(c.v), c.q) << c.v;
}

TEST(NetPad, FromOfControlsGivesEveryPadBack) {
    // Walks 6 × 255 × 8 pads. The next axis holds the opposite value, so two mixed-up axes would
    // show. -128 is left out because it does not survive the trip.
    for (int axis = 0; axis < 6; ++axis)
        for (int b = -127; b <= 127; ++b)
            for (uint8_t buttons = 0; buttons < 8; ++buttons) {
                NetPad p;
                int8_t* axes[] = {&p.throttle, &p.steer, &p.pitch, &p.roll, &p.dodgeX, &p.dodgeY};
                *axes[axis] = static_cast<int8_t>(b);
                *axes[(axis + 1) % 6] = static_cast<int8_t>(-b);
                p.buttons = buttons;
                ASSERT_TRUE(NetPad::From(p.Controls()).Same(p)) << axis << " " << b << " " << int(buttons);
            }
}

TEST(NetPad, ControlsMapButtonsAndAxes) {
    NetPad p;
    p.throttle = 127;
    p.dodgeY = -127;
    p.buttons = NetPad::Boost | NetPad::Handbrake;
    const CarControls c = p.Controls();
    EXPECT_EQ(c.throttle, 1.0f);
    EXPECT_EQ(c.dodge.y, -1.0f);
    EXPECT_FALSE(c.jump);
    EXPECT_TRUE(c.boost);
    EXPECT_TRUE(c.handbrake);
}

TEST(NetPad, CanonicalCapsTheAxesAndDropsStrayButtons) {
    NetPad p;
    // A byte can hold -128 although Q never gives it. Canonical raises it to -127 and keeps just
    // the three known button bits, so 0xFF becomes 7.
    p.throttle = -128;
    p.roll = -128;
    p.steer = 127;
    p.buttons = 0xFF;
    EXPECT_FLOAT_EQ(p.Controls().throttle, -128.0f / 127.0f) << "the decode itself does not clamp";
    const NetPad c = p.Canonical();
    EXPECT_EQ(c.throttle, -127);
    EXPECT_EQ(c.roll, -127);
    EXPECT_EQ(c.steer, 127);
    EXPECT_EQ(c.buttons, 7);
    EXPECT_EQ(c.Controls().throttle, -1.0f);
}
