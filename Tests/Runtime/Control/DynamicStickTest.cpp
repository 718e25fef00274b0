/*
 * Checks an on-screen stick from the finger to the value that the game's input reads. Pointer
 * events are sent straight to the stick, which turns them into a value and an origin, and the same
 * value is read back through an input action bound to the gamepad's left stick. The tests cover
 * which finger owns the stick, how a fixed and a floating centre behave, how the pictures fade and
 * move, and what happens when the stick is taken away while held. Touch points are offsets from
 * one shared home position. Picture checks need frames to pass, while the value has to change at
 * once.
 */
#include "Runtime/Control/DynamicStick.h"
#include "Engine/Core/Application.h"
#include "Engine/Input/InputAction.h"
#include "Engine/UI/EventSystem.h"
#include "Runtime/Match/GameSettings.h"
#include "Tests/Engine/UI/UiFixture.h"

#include <cmath>

namespace {
constexpr Vector2 Home{-660.0f, -240.0f};

/// A stick as the overlay sets it up, on a 1920x1080 canvas (canvas units are pixels), with pictures
/// for base, ring and knob, and the move action reading the virtual gamepad.
class DynamicStickTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Drops loaded settings, so an opacity changed by another test does not carry over.
        // TearDown does the same for the tests that follow.
        GameSettings::Unload();
        canvas = MakeCanvas("TOUCH_CONTROLS", 10);
        base = Box("StickBase", canvas->transform(), Home, {250, 250});
        ringPic = Box("StickRing", canvas->transform(), Home, {250, 250});
        knobPic = Box("StickKnob", canvas->transform(), Home, {120, 120});
        // Half of 460 is 230, the distance at which the table below expects the last accepted
        // touch.
        UiImage* catcher = Box("STICK", canvas->transform(), Home, {460, 460});
        stick = catcher->gameObject().AddComponent<DynamicStick>();
        stick->area = canvas->gameObject().GetComponent<RectTransform>();
        stick->baseParts = {base->Rect(), ringPic->Rect()};
        stick->knob = knobPic->Rect();
        // The images and the factors in mul are matched by position: base 0.3, ring 0.8, knob 1.
        // Reordering one list without the other changes the expected alphas.
        stick->images = {base, ringPic, knobPic};
        stick->mul = {0.3f, 0.8f, 1.0f};
        stick->home = Home;
        // The action has to be enabled before it reports a value, otherwise Virtual would stay at
        // zero.
        move.Enable();
    }
    void TearDown() override {
        GameSettings::Unload();
        UiTest::TearDown();
    }
    /// A synthesised event straight on the stick, at a canvas point.
    void Touch(int finger, Vector2 canvasPoint, EventSystem::EventKind kind) {
        PointerEventData e;
        e.pointerId = finger;
        // Both positions are the current point, even for a drag, so pressPosition does not hold
        // the place where the finger first landed.
        e.position = e.pressPosition = ToScreen(canvasPoint);
        // The drag is announced before the press, and only for a press, so a Drag or Up reaches
        // the stick alone.
        if (kind == EventSystem::EventKind::PointerDown)
            EventSystem::Execute(&stick->gameObject(), EventSystem::EventKind::InitializePotentialDrag, e);
        EventSystem::Execute(&stick->gameObject(), kind, e);
    }
    void Down(int finger, Vector2 p) { Touch(finger, p, EventSystem::EventKind::PointerDown); }
    void Drag(int finger, Vector2 p) { Touch(finger, p, EventSystem::EventKind::Drag); }
    void Up(int finger, Vector2 p) { Touch(finger, p, EventSystem::EventKind::PointerUp); }
    // Reads through the input system rather than from the stick, so it also proves that the value
    // was passed on.
    Vector2 Virtual() const { return move.ReadVector2(); }

    Canvas* canvas = nullptr;
    UiImage *base = nullptr, *ringPic = nullptr, *knobPic = nullptr;
    DynamicStick* stick = nullptr;
    InputAction move{"move", "<Gamepad>/leftStick"};
};

void ExpectNear(Vector2 a, Vector2 b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}
} // namespace

// Where a finger lands and drags, against the catch radius (edge included) and the range, for a
// fixed centre that never moves and for a floating one pulled after the finger.
TEST_F(DynamicStickTest, ZoneAndValueTable) {
    struct Row {
        const char* what;
        bool fixed;
        Vector2 down, drag;
        bool taken;
        Vector2 value, origin;
    };
    // Expected values follow from a range of 110 units: 55 out gives 0.5, and 330 out is cut to
    // length 1. The diagonal drag is (2, 2) in ranges, which shortens to 0.7071 on both axes. A
    // floating centre dragged from x = 400 to 730 ends one range behind the finger, at 730 - 110 =
    // 620.
    const Row rows[] = {
        {"229 units out: taken, full", true, {229, 0}, {229, 0}, true, {1, 0}, {0, 0}},
        {"230 units out: on the edge, taken", true, {0, -230}, {0, -230}, true, {0, -1}, {0, 0}},
        {"231 units out: ignored", true, {231, 0}, {231, 0}, false, {0, 0}, {0, 0}},
        {"half the range: half", true, {55, 0}, {55, 0}, true, {0.5f, 0}, {0, 0}},
        {"dragged three ranges out: length 1", true, {10, 10}, {0, 330}, true, {0, 1}, {0, 0}},
        {"diagonal: shortened, not clipped per axis", true, {0, 0}, {220, 220}, true, {0.7071f, 0.7071f}, {0, 0}},
        {"floating: the centre starts under the finger", false, {400, 300}, {400, 300}, true, {0, 0}, {400, 300}},
        {"floating: dragged three ranges, the centre follows", false, {400, 300}, {730, 300}, true, {1, 0},
         {620, 300}},
        {"floating: inside the range, the centre stays", false, {400, 300}, {450, 300}, true, {50.0f / 110, 0},
         {400, 300}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        stick->fixedCentre = r.fixed;
        // Events go directly to the stick's object, with no hit test on its box, so the stick
        // itself has to turn down the touch at 231 units.
        Down(3, Home + r.down);
        Drag(3, Home + r.drag);
        EXPECT_EQ(stick->Finger(), r.taken ? 3 : DynamicStick::NoFinger);
        ExpectNear(stick->Value(), r.value, 1e-4f, "value");
        ExpectNear(Virtual(), r.value, 1e-4f, "virtual stick");
        // For a refused touch the table gives no meaningful centre, so it is not compared.
        if (r.taken) ExpectNear(stick->Origin(), Home + r.origin, 1e-3f, "centre");
        EXPECT_LE(stick->Value().Magnitude(), 1.0f + 1e-6f);
        Up(3, Home + r.drag);
        EXPECT_EQ(Virtual(), Vector2{}) << "let go at once";
    }
}

TEST_F(DynamicStickTest, ASecondFingerNeverTakesTheStick) {
    Down(1, Home + Vector2{110, 0});
    ASSERT_EQ(stick->Finger(), 1);
    // This point is well within the catch radius, so the second finger is refused because the
    // stick is held and not because of distance.
    Down(2, Home + Vector2{-50, 20});
    Drag(2, Home + Vector2{-200, 0});
    // Lifting the second finger must not release the first one's hold.
    Up(2, Home + Vector2{-200, 0});
    EXPECT_EQ(stick->Finger(), 1);
    EXPECT_EQ(stick->Value(), (Vector2{1, 0}));
    // The press landed 110 units away, so a centre still at home also shows that the stick is
    // fixed unless told otherwise.
    EXPECT_EQ(stick->Origin(), Home);
    Drag(1, Home + Vector2{0, -55});
    ExpectNear(Virtual(), {0, -0.5f}, 1e-5f, "the owner still steers");
    Up(1, Home);
    EXPECT_EQ(stick->Finger(), DynamicStick::NoFinger);
    EXPECT_EQ(stick->Value(), Vector2{});
    EXPECT_EQ(Virtual(), Vector2{});
}

// While held the pictures sit at the centre and fade in within 0.06 s; after the lift they fade out
// in 0.12 s where they were, then jump home and come back to the idle alpha.
TEST_F(DynamicStickTest, FadeOutAtTheLastCentreThenHome) {
    stick->fixedCentre = false;
    GameSettings::D().controlsOpacity = 0.5f;
    const Vector2 at = Home + Vector2{300, 200};
    Down(4, at);
    Drag(4, at + Vector2{55, 0});
    Frames(6, 0.01);
    EXPECT_FLOAT_EQ(stick->Alpha(), 1.0f) << "fully in after 0.06 s";
    EXPECT_EQ(base->Rect()->anchoredPosition, at);
    // The knob sits at the centre plus value times range: 0.5 * 110 = 55.
    ExpectNear(knobPic->Rect()->anchoredPosition, at + Vector2{55, 0}, 1e-4f, "knob pushed out by the value");
    EXPECT_NEAR(knobPic->transform().LocalScale().x, 1.04f, 1e-5f);
    EXPECT_NEAR(ringPic->color.a, 0.5f * 0.8f, 1e-5f) << "opacity x factor x alpha";

    Up(4, at);
    EXPECT_EQ(Virtual(), Vector2{});
    // The 0.11 s here and the 0.02 s below straddle the 0.12 s fade, so the jump home has to fall
    // between the two checks.
    Frames(11, 0.01);
    EXPECT_FALSE(stick->AtHome()) << "0.11 s: still fading where it was let go";
    EXPECT_EQ(base->Rect()->anchoredPosition, at);
    EXPECT_GT(stick->Alpha(), 0.0f);
    Frames(2, 0.01);
    EXPECT_TRUE(stick->AtHome());
    EXPECT_EQ(base->Rect()->anchoredPosition, Home);
    EXPECT_EQ(knobPic->Rect()->anchoredPosition, Home);
    Frames(30, 0.01);
    EXPECT_FLOAT_EQ(stick->Alpha(), DynamicStick::IdleAlpha) << "a floating stick rests fainter";
    // Changing the mode while the stick rests has to move it to the other idle alpha without a new
    // touch.
    stick->fixedCentre = true;
    Frames(10, 0.01);
    EXPECT_FLOAT_EQ(stick->Alpha(), DynamicStick::FixedIdleAlpha);
    EXPECT_NEAR(knobPic->color.a, 0.5f * DynamicStick::FixedIdleAlpha, 1e-5f);
}

// Anything that takes the stick away from its finger leaves the car's steering at rest.
TEST_F(DynamicStickTest, DisableDestroyAndPauseLetGo) {
    struct Row {
        const char* how;
        void (*takeAway)(DynamicStick&);
    };
    // Destroying must stay the last row, because there is no stick left to press afterwards.
    const Row rows[] = {
        {"disabled", [](DynamicStick& s) { s.SetEnabled(false); }},
        {"object deactivated", [](DynamicStick& s) { s.gameObject().SetActive(false); }},
        {"application paused", [](DynamicStick&) { Application::Paused.Raise(true); }},
        {"destroyed", [](DynamicStick& s) { GameObject::Destroy(&s.gameObject()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        Down(1, Home + Vector2{0, 110});
        ASSERT_EQ(Virtual(), (Vector2{0, 1}));
        // The raw pointer says nothing about whether the stick still exists. The handle turns
        // false once it is destroyed, and the loop then ends before touching it.
        const Handle<DynamicStick> alive(stick);
        r.takeAway(*stick);
        // Destroy only takes full effect at the flush, so the check below would otherwise see a
        // stick that is still there.
        SceneManager::FlushDestroyed();
        EXPECT_EQ(Virtual(), Vector2{});
        if (!alive) break;
        EXPECT_EQ(stick->Finger(), DynamicStick::NoFinger);
        // Undoes both ways of switching off, whichever the row used, so the next row can press the
        // stick again.
        stick->SetEnabled(true);
        stick->gameObject().SetActive(true);
    }
    // The pause is lifted only here, so the row after it takes hold of the stick with no resume
    // event in between.
    Application::Paused.Raise(false);
}

TEST_F(DynamicStickTest, ZeroRangeGivesNoValueRatherThanInfinity) {
    // Dividing an offset by this range would give infinity or NaN, which would reach the steering
    // and the knob's position. The finger is still accepted, but the value stays zero.
    stick->range = 0.0f;
    Down(1, Home + Vector2{40, 0});
    Drag(1, Home + Vector2{80, 10});
    EXPECT_EQ(stick->Finger(), 1);
    EXPECT_EQ(stick->Value(), Vector2{});
    EXPECT_EQ(Virtual(), Vector2{});
    Frames(2);
    EXPECT_TRUE(std::isfinite(knobPic->Rect()->anchoredPosition.x));
}
