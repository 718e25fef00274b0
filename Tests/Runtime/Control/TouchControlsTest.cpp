/*
 * Checks the on-screen touch controls from the computed layout to the car's input. The layout is
 * tested as a pure function first, then the overlay built from it, with and without skin art, its
 * rebuilds and its visibility. Input enters in two ways: as pointer events through the UI event
 * system, or scripted with Press, PushStick and StickTouch; both end in a virtual gamepad that the
 * car's input reads. Most effects need a frame, so the tests step Frames between an input and its
 * check, and where they don't, acting at once is the point. The overlay is a single shared
 * instance, and settings, display and launch hooks are global state too.
 */
#include "Runtime/Control/TouchControls.h"
#include "Content/ArenaScene.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/Text.h"
#include "Runtime/Control/PressSwap.h"
#include "Runtime/Match/LaunchMode.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Runtime/Control/TouchFixture.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

namespace {
/// Each control's place and size as built.
Vector2 PosOf(const std::string& name) {
    // Measured in canvas units from the screen centre, the same space as the layout's positions.
    // The control has to exist: the result of Control is used unchecked, so a misspelt name
    // crashes instead of failing.
    return TouchControls::Instance()->Control(name)->GetComponent<RectTransform>()->anchoredPosition;
}
float SizeOf(const std::string& name) {
    // Width alone is enough for round controls, whose layout holds one diameter.
    return TouchControls::Instance()->Control(name)->GetComponent<RectTransform>()->sizeDelta.x;
}
std::vector<std::string> ChildNames(const Transform& t) {
    std::vector<std::string> out;
    // Destroyed objects stay in the tree until they are flushed, so those already marked are
    // skipped; otherwise parts of an earlier build could show up in the list.
    for (const Transform* c : t.Children())
        if (!c->gameObject().IsDestroying()) out.push_back(c->gameObject().Name());
    return out;
}
UiImage* ImageOf(const TouchControls& tc, const std::string& path) {
    // Takes a path below the overlay's root, such as "JUMP/btn_jump_normal". A missing node gives
    // null, so tests that aren't sure of the art assert the result before using it.
    Transform* t = tc.transform().FindPath(path);
    return t ? t->gameObject().GetComponent<UiImage>() : nullptr;
}
void ExpectNear(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

/// The virtual gamepad as the player's actions read it.
struct Pad {
    // Bound to the same gamepad paths that the layout gives JUMP, BOOST and ROLL_R, so these
    // actions see what the overlay sends without a car or its input component in between.
    InputAction stick{"move", "<Gamepad>/leftStick"};
    InputAction jump{"jump", "<Gamepad>/buttonSouth"};
    InputAction boost{"boost", "<Gamepad>/buttonEast"};
    InputAction rollR{"rollR", "<Gamepad>/rightShoulder"};
    Pad() {
        // Enabled here so that a test only has to declare a Pad; it has to exist before the
        // presses it is meant to see.
        for (InputAction* a : {&stick, &jump, &boost, &rollR})
            a->Enable();
    }
    bool AnyHeld() const {
        // The stick is compared with exact zero: even a small leftover deflection counts as held.
        return stick.ReadVector2() != Vector2{} || jump.IsPressed() || boost.IsPressed() || rollR.IsPressed();
    }
};
} // namespace

// The layout from screen, safe area, size and handedness: each element keeps its distance from its
// own safe edge, mirrors with the handedness and grows with the size.
TEST_F(TouchTest, LayoutTable) {
    // Positions are canvas units from the centre, with y up, on a canvas 1080 units high. On the
    // reference screen JUMP sits 250 in from the right edge and 230 up from the bottom: 960 - 250
    // = 710 and -540 + 230 = -310. The safe rectangle is given as x, y, width and height in
    // pixels.
    struct Row {
        const char* what;
        int w, h;
        UiRect safe;
        float k;
        bool left;
        Vector2 jump, cam, stick;
        float jumpSize, range;
    };
    // Insets move an element only by its own edges: {100, 30, 1770, 1030} leaves 50 on the right
    // and 20 on top, so CAM goes from (830, 290) to (780, 270) while the stick moves by the left
    // 100. Size scales the edge distances too: 250 x 1.4 = 350 puts JUMP at 960 - 350 = 610. On
    // 1280x720 a pixel is 1.5 units, so the 60 px notch shifts the stick by 90.
    const Row rows[] = {
        {"reference screen", 1920, 1080, {0, 0, 1920, 1080}, 1, false, {710, -310}, {830, 290}, {-660, -240}, 230, 110},
        {"left-handed", 1920, 1080, {0, 0, 1920, 1080}, 1, true, {-710, -310}, {-830, 290}, {660, -240}, 230, 110},
        {"insets", 1920, 1080, {100, 30, 1770, 1030}, 1, false, {660, -280}, {780, 270}, {-560, -210}, 230, 110},
        {"insets, left-handed", 1920, 1080, {100, 30, 1770, 1030}, 1, true, {-610, -280}, {-730, 270}, {610, -210},
         230, 110},
        {"size 1.4", 1920, 1080, {0, 0, 1920, 1080}, 1.4f, false, {610, -218}, {778, 190}, {-540, -120}, 322, 154},
        {"wide phone", 2400, 1080, {0, 0, 2400, 1080}, 1, false, {950, -310}, {1070, 290}, {-900, -240}, 230, 110},
        {"1280x720, 60 px notch on the left", 1280, 720, {60, 0, 1220, 720}, 1, false, {710, -310}, {830, 290},
         {-570, -240}, 230, 110},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const TouchControls::Layout l = TouchControls::LayoutFor(r.w, r.h, r.safe, r.k, r.left);
        ExpectNear(l.buttons[0].at, r.jump, "JUMP");
        ExpectNear(l.buttons[3].at, r.cam, "CAM");
        ExpectNear(l.stickHome, r.stick, "stick home");
        EXPECT_FLOAT_EQ(l.buttons[0].diameter, r.jumpSize);
        EXPECT_FLOAT_EQ(l.range, r.range);
        // The catch zone keeps its ratio to the range at any size: 110 goes with 230, and 154 with
        // 322.
        EXPECT_FLOAT_EQ(l.zoneRadius, r.range / 110 * 230);
        EXPECT_FLOAT_EQ(l.catchSize, 2 * l.zoneRadius);
    }
    // The rows above only follow JUMP and CAM, by index. This table pins the order, names, paths
    // and places of all six buttons, so moving an entry in the layout shows up here.
    const TouchControls::Layout ref = TouchControls::LayoutFor(1920, 1080, {0, 0, 1920, 1080}, 1, false);
    const std::tuple<const char*, const char*, Vector2, float> all[] = {
        {"JUMP", "<Gamepad>/buttonSouth", {710, -310}, 230},     {"BOOST", "<Gamepad>/buttonEast", {720, -70}, 170},
        {"DRIFT", "<Gamepad>/buttonWest", {480, -370}, 150},     {"CAM", "<Gamepad>/buttonNorth", {830, 290}, 110},
        {"ROLL_L", "<Gamepad>/leftShoulder", {480, -130}, 130}, {"ROLL_R", "<Gamepad>/rightShoulder", {540, 50}, 130},
    };
    for (size_t i = 0; i < 6; ++i) {
        const auto& [name, path, at, d] = all[i];
        // Both sides are C strings, so the text has to be compared; == would compare addresses.
        EXPECT_STREQ(ref.buttons[i].name, name);
        EXPECT_STREQ(ref.buttons[i].path, path);
        ExpectNear(ref.buttons[i].at, at, name);
        EXPECT_FLOAT_EQ(ref.buttons[i].diameter, d) << name;
    }
}

// Without skin art: labelled discs, the plain stick, every part named, placed where the layout says
// and hit where it is drawn.
TEST_F(TouchTest, PlainOverlayIsBuiltFromTheLayout) {
    // Has to be set before the overlay is built, because the size is read during the build. With
    // 1.25 the font sizes all land on halves, which is what the rounding check below needs.
    GameSettings::D().controlsSize = 1.25f;
    TouchControls* tc = Overlay();
    ASSERT_TRUE(tc);
    EXPECT_EQ(tc->gameObject().Name(), "TOUCH_CONTROLS");
    EXPECT_EQ(tc->gameObject().GetComponent<Canvas>()->sortingOrder, 10);
    // Compares the whole ordered list, so a missing, extra or reordered part fails. The pictures
    // of the stick are siblings of the catch square, not its children.
    EXPECT_EQ(ChildNames(tc->transform()), (std::vector<std::string>{"STICK", "StickBase", "StickRing", "StickKnob",
                                                                      "JUMP", "BOOST", "DRIFT", "CAM", "ROLL_L",
                                                                      "ROLL_R"}));
    const TouchControls::Layout l = TouchControls::LayoutFor(1920, 1080, {0, 0, 1920, 1080}, 1.25f, false);
    for (const auto& b : l.buttons) {
        ExpectNear(PosOf(b.name), b.at, b.name);
        EXPECT_FLOAT_EQ(SizeOf(b.name), b.diameter) << b.name;
        Text* label = tc->transform().FindPath(std::string(b.name) + "/Label")->gameObject().GetComponent<Text>();
        EXPECT_EQ(label->text, b.name);
        // 0.2 of BOOST's 212.5 is 42.5 and becomes 42, while JUMP's 57.5 becomes 58. Rounding
        // halves upward would give 43 for BOOST.
        EXPECT_EQ(label->fontSize, static_cast<int>(std::nearbyint(0.2f * b.diameter))) << "halves go to even";
        EXPECT_FALSE(label->raycastTarget);
    }
    EXPECT_EQ(tc->transform().FindPath("JUMP/Label")->gameObject().GetComponent<Text>()->fontSize, 58) << "57.5";
    ExpectNear(PosOf("STICK"), l.stickHome, "stick");
    // Twice the zone radius: 2 x 230 x 1.25.
    EXPECT_FLOAT_EQ(SizeOf("STICK"), 575);
    EXPECT_EQ(ImageOf(*tc, "STICK")->color.a, 0.0f) << "an invisible catch square";
    // The pictures must not catch touches themselves, or they would lie between the finger and the
    // invisible square that owns the stick.
    for (const char* pic : {"StickBase", "StickRing", "StickKnob"})
        EXPECT_FALSE(ImageOf(*tc, pic)->raycastTarget) << pic;
    EXPECT_EQ(ImageOf(*tc, "StickBase")->sprite, TouchControls::Soft());
    EXPECT_EQ(ImageOf(*tc, "StickKnob")->sprite, TouchControls::Disc());
    const DynamicStick* st = tc->Stick();
    EXPECT_EQ(st->home, l.stickHome);
    EXPECT_FLOAT_EQ(st->range, 137.5f);
    EXPECT_FLOAT_EQ(st->zoneRadius, 287.5f);
    EXPECT_EQ(st->mul, (std::vector<float>{0.3f, 0.8f, 1.0f}));
    EXPECT_FALSE(tc->RollShown());
    EXPECT_FALSE(tc->Control("ROLL_L")->ActiveSelf());

    // Hit tests where the lab probes them.
    EXPECT_EQ(TouchControls::TopHit(At("JUMP")), "JUMP");
    // The probe lies 0.8 of the range out on both axes, about 1.13 ranges from home. That is past
    // the knob's travel but well inside the catch square, so it must still hit the stick.
    const float px = st->range * tc->Scale();
    EXPECT_EQ(TouchControls::TopHit(tc->HomeScreen() + Vector2{0.8f * px, 0.8f * px}), "STICK");
    EXPECT_EQ(TouchControls::TopHit(tc->ZonePoint(1, 1) + Vector2{5, 5}), "") << "nothing beside the stick";
    // ZonePoint takes fractions from the lower left corner of the catch square, and values outside
    // 0 to 1 are clamped: (2, -1) is the same point as (1, 0).
    ExpectNear(tc->ZonePoint(0, 0), tc->HomeScreen() - Vector2{287.5f, 287.5f}, "zone corner");
    ExpectNear(tc->ZonePoint(2, -1), tc->HomeScreen() + Vector2{287.5f, -287.5f}, "clamped");
    // An unknown name is reported through the return value, so a script with a wrong name can tell
    // that nothing was pressed.
    EXPECT_FALSE(tc->ScreenPos("NOPE"));
    EXPECT_FALSE(tc->Press("NOPE", true));
}

// With skin art: the discs turn invisible but stay the touch targets, the art sits on top, BOOST gets
// its ring, and the pressed art shows while held (the normal art where the skin has no pressed one).
TEST_F(TouchTest, SkinnedOverlaySwapsArtAndFallsBack) {
    // Deliberately incomplete: JUMP has no pressed art, DRIFT has none at all, the knob has no
    // held picture and the ring has no glow. Each gap exercises a different fallback below.
    UseSkin({{"stick_base_idle", 255, 255},
             {"stick_knob_idle", 120, 120},
             {"stick_base_active", 255, 255},
             {"btn_jump_normal", 345, 345},
             {"btn_boost_normal", 255, 255},
             {"btn_boost_pressed", 255, 255},
             {"boost_ring_track", 210, 210},
             {"boost_ring_fill", 210, 210}});
    TouchControls* tc = Overlay();
    UiImage* jump = ImageOf(*tc, "JUMP");
    EXPECT_EQ(jump->color.a, 0.0f);
    EXPECT_TRUE(jump->raycastTarget);
    EXPECT_EQ(TouchControls::TopHit(At("JUMP")), "JUMP");
    EXPECT_EQ(ChildNames(jump->transform()), (std::vector<std::string>{"btn_jump_normal"}));
    // The track art shows up twice because this skin brings no boost_ring_full_glow. The button's
    // own art comes last, after the ring's layers.
    EXPECT_EQ(ChildNames(tc->Control("BOOST")->transform()),
              (std::vector<std::string>{"boost_ring_track", "boost_ring_fill", "boost_ring_track", "btn_boost_normal"}));
    // Art is drawn at its pixel size divided by 1.5: 345 gives 230 here, and the stick base's 255
    // gives 170 further down.
    EXPECT_FLOAT_EQ(ImageOf(*tc, "JUMP/btn_jump_normal")->Rect()->sizeDelta.x, 230);
    EXPECT_TRUE(tc->transform().FindPath("DRIFT/Label")) << "no art: a labelled disc";

    UiImage* jumpArt = ImageOf(*tc, "JUMP/btn_jump_normal");
    UiImage* boostArt = ImageOf(*tc, "BOOST/btn_boost_normal");
    tc->Press("JUMP", true);
    tc->Press("BOOST", true);
    EXPECT_EQ(jumpArt->sprite->name, "btn_jump_normal") << "no pressed art: the normal art in both states";
    EXPECT_EQ(boostArt->sprite->name, "btn_boost_pressed");
    tc->Press("BOOST", false);
    EXPECT_EQ(boostArt->sprite->name, "btn_boost_normal");

    // The stick: skin art at its size, the ring unseen, the held art while a finger is on it.
    UiImage* base = ImageOf(*tc, "StickBase");
    UiImage* knob = ImageOf(*tc, "StickKnob");
    EXPECT_FLOAT_EQ(base->Rect()->sizeDelta.x, 170);
    // The middle factor is 0 with skin art, in line with the ring's alpha of 0 checked below; the
    // plain stick has 0.8 there.
    EXPECT_EQ(tc->Stick()->mul, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    // The last argument is the touch phase: 0 puts the finger down and 2 lifts it. The art is only
    // looked at after a frame.
    tc->StickTouch(1, tc->HomeScreen(), 0);
    Frames(1);
    EXPECT_EQ(base->sprite->name, "stick_base_active");
    EXPECT_EQ(knob->sprite->name, "stick_knob_idle") << "no held knob art: the idle one";
    EXPECT_EQ(ImageOf(*tc, "StickRing")->color.a, 0.0f);
    tc->StickTouch(1, tc->HomeScreen(), 2);
    // 0.2 s in small steps gives the stick time to return before the idle art is expected.
    Frames(20, 0.01);
    EXPECT_EQ(base->sprite->name, "stick_base_idle") << "back home";
}

// A rebuild comes one frame after the screen, the safe area or the settings change; it re-registers
// the controls by name and keeps the overlay hidden when it was hidden.
TEST_F(TouchTest, RebuildTriggersKeepTheVisibility) {
    TouchControls* tc = Overlay();
    // Lets the overlay settle, so that the first row's rebuild can only come from its own change.
    Frames(1);
    tc->SetVisible(false);
    struct Row {
        const char* what;
        void (*change)();
        Vector2 jump;
    };
    // The changes add up from row to row. The 90 px notch gives 710 - 90 = 620, the wider screen
    // with that notch 1200 - 250 - 90 = 860, and left-handed mirrors to -950, where a notch on the
    // right no longer matters.
    const Row rows[] = {
        {"a notch on the right", [] { Display::SetSafeAreaInsets(0, 0, 90, 0); }, {620, -310}},
        {"a wider screen", [] { Display::SetSize(2400, 1080); }, {860, -310}},
        {"settings changed", [] {
             GameSettings::D().leftHanded = true;
             GameSettings::ApplyLive();
         },
         {-950, -310}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The handle turns false once its object is destroyed, which tells a real rebuild from
        // controls that were merely moved. A raw pointer couldn't show that.
        const Handle<GameObject> before(tc->Control("JUMP"));
        r.change();
        Frames(1);
        EXPECT_FALSE(before) << "rebuilt";
        ASSERT_TRUE(tc->Control("JUMP"));
        ExpectNear(PosOf("JUMP"), r.jump, "JUMP");
        EXPECT_FALSE(tc->Shown()) << "still hidden";
        // Held over one more frame: if the rebuild trigger were not cleared, the new controls
        // would be replaced again and this handle would go false.
        const Handle<GameObject> after(tc->Control("JUMP"));
        Frames(1);
        EXPECT_TRUE(after) << "one rebuild per change";
    }
    tc->SetVisible(true);
    EXPECT_TRUE(tc->Shown());
    GameSettings::D().showTouch = false;
    GameSettings::ApplyLive();
    EXPECT_FALSE(tc->Shown()) << "the setting switches it off";
    // Asking for visibility does not override the player's setting; both have to agree.
    tc->SetVisible(true);
    EXPECT_FALSE(tc->Shown());

    GameSettings::D().showTouch = true;
    GameFlow::LabRunning = [] { return true; };
    // Built directly, so the hidden start comes from LabRunning alone: the setting has just been
    // switched back on.
    tc->Build();
    EXPECT_FALSE(tc->Shown()) << "built hidden while the lab runs";
    tc->SetVisible(true);
    EXPECT_TRUE(tc->Shown()) << "the lab shows it for its touch scenarios";
}

// Roll buttons come after 0.1 s in the air and go after 0.15 s on the ground (demolished counts as
// ground); the boost ring fills with the car's boost and glows only when full.
TEST_F(TouchTest, RollButtonsHysteresisAndBoostGlow) {
    UseSkin({{"btn_boost_normal", 255, 255}, {"boost_ring_track", 210, 210}, {"boost_ring_fill", 210, 210},
             {"boost_ring_full_glow", 210, 210}});
    Car();
    TouchControls* tc = Overlay();
    struct Step {
        const char* what;
        bool air, demolished;
        int frames;
        bool shown;
    };
    // The steps share one running overlay, so times add up while the state stays the same: 9
    // frames of 0.01 s and then 2 more make 0.11 s, just past the limit. The pairs on either side
    // of 0.1 s and 0.15 s catch a limit that has drifted.
    const Step steps[] = {
        {"0.09 s airborne", true, false, 9, false},  {"0.11 s airborne", true, false, 2, true},
        {"0.14 s grounded", false, false, 14, true}, {"0.16 s grounded", false, false, 2, false},
        {"flying again", true, false, 11, true},     {"demolished in the air", true, true, 16, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        car->onSurface = !s.air;
        // Demolition is tested with the car still off the surface, so only this flag can make the
        // buttons go.
        car->Demolished = s.demolished;
        Frames(s.frames, 0.01);
        EXPECT_EQ(tc->RollShown(), s.shown);
        EXPECT_EQ(tc->Control("ROLL_R")->ActiveSelf(), s.shown);
    }
    UiImage* fill = ImageOf(*tc, "BOOST/boost_ring_fill");
    UiImage* glow = ImageOf(*tc, "BOOST/boost_ring_full_glow");
    ASSERT_TRUE(fill && glow);
    EXPECT_EQ(fill->type, UiImage::Type::Filled);
    EXPECT_EQ(fill->fillMethod, UiImage::FillMethod::Radial360);
    // 99.8 is nearly full and still must not glow, while the ring's fill follows the plain
    // fraction of 100: 33 gives 0.33.
    for (const auto& [boost, lit] : {std::pair{100.0f, true}, {99.8f, false}, {33.0f, false}}) {
        car->boost = boost;
        Frames(1);
        EXPECT_NEAR(fill->fillAmount, boost / 100, 1e-6f) << boost;
        EXPECT_EQ(glow->Enabled(), lit) << boost;
    }
}

// Whatever takes the overlay's controls away while fingers hold them leaves nothing held.
TEST_F(TouchTest, EveryWayOfGoingLetsGoOfHeldControls) {
    Pad pad;
    // Frames run in the loop below, and a grounded car would let the roll timer hide the buttons
    // again while they are meant to be held.
    Car()->onSurface = false; // in the air, so the roll buttons stay
    TouchControls* tc = Overlay();
    struct Row {
        const char* how;
        void (*takeAway)(TouchControls&);
        /// only the roll buttons go; the rest stays held
        bool rollOnly;
    };
    // Each row takes controls away by another route. When only the roll buttons go, BOOST, JUMP
    // and the stick must survive, which is why the expected AnyHeld equals rollOnly.
    const Row rows[] = {
        {"rebuild", [](TouchControls& t) { t.Build(); }, false},
        {"settings change", [](TouchControls&) { GameSettings::ApplyLive(); }, false},
        {"roll buttons hidden", [](TouchControls& t) { t.ShowRoll(false); }, true},
        {"overlay hidden", [](TouchControls& t) { t.SetVisible(false); }, false},
        {"application paused", [](TouchControls&) { Application::Paused.Raise(true); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        // An earlier row may have left the overlay hidden, and the roll buttons hidden as well, so
        // each round first restores both.
        tc->SetVisible(true);
        tc->ShowRoll(true);
        Frames(1);
        ASSERT_TRUE(tc->Press("ROLL_R", true));
        tc->Press("BOOST", true);
        tc->Press("JUMP", true);
        tc->PushStick({1, 0});
        // Without this check a press that never arrived would make the release checks below pass
        // for nothing.
        ASSERT_TRUE(pad.rollR.IsPressed() && pad.boost.IsPressed() && pad.jump.IsPressed());
        ASSERT_EQ(pad.stick.ReadVector2(), (Vector2{1, 0}));
        r.takeAway(*tc);
        // For the settings change this matters most: its rebuild comes a frame later, but the
        // release may not wait for it.
        EXPECT_FALSE(pad.rollR.IsPressed()) << "at once, before any frame";
        EXPECT_EQ(pad.AnyHeld(), r.rollOnly);
        // The input layer still shows these presses for one frame, as any press shorter than a
        // frame; after that nothing may stay held.
        Frames(2);
        EXPECT_FALSE(pad.rollR.IsPressed());
        EXPECT_EQ(pad.AnyHeld(), r.rollOnly);
        // Clears what the roll row left held, and the next line ends the pause, so that nothing
        // carries over into the next row.
        tc->ReleaseAll();
        Application::Paused.Raise(false);
    }
}

// Fingers through the UI event system to the car's input: each finger stays with the control it
// pressed until it lifts, a second and a third finger never take the stick from the first, and a
// slide off a button keeps it held.
TEST_F(TouchTest, FingersReachTheCarThroughTheEventSystem) {
    Car();
    TouchControls* tc = Overlay();
    const float px = tc->Stick()->range * tc->Scale();
    Finger(0, PointerPhase::Down, tc->HomeScreen());
    Frames(1);
    // One and a half ranges out, so the deflection is at its limit and the steering check doesn't
    // depend on the exact distance.
    Finger(0, PointerPhase::Move, tc->HomeScreen() + Vector2{1.5f * px, 0});
    Finger(1, PointerPhase::Down, At("JUMP"));
    Finger(2, PointerPhase::Down, At("BOOST"));
    // Lands inside the stick's catch square while finger 0 owns the stick. Its later move to the
    // left side would swing the steering if the stick took the newest finger.
    Finger(3, PointerPhase::Down, tc->ZonePoint(0.75f, 0.6f));
    Frames(1);
    Finger(3, PointerPhase::Move, tc->ZonePoint(0.1f, 0.6f));
    Finger(1, PointerPhase::Move, {960, 540}); // slides off JUMP
    Frames(1);
    EXPECT_EQ(tc->Stick()->Finger(), 0);
    CarControls c = input->Read();
    EXPECT_GT(c.steer, 0.99f);
    EXPECT_TRUE(c.jump) << "the finger that slid off still holds JUMP";
    EXPECT_TRUE(c.boost);

    Finger(1, PointerPhase::Up, {960, 540});
    Finger(2, PointerPhase::Up, At("BOOST"));
    Finger(3, PointerPhase::Up, tc->ZonePoint(0.1f, 0.6f));
    Frames(1);
    c = input->Read();
    EXPECT_FALSE(c.jump || c.boost);
    EXPECT_GT(c.steer, 0.99f) << "the stick stays with finger 0";
    // Only the owner's lift centres the stick; the three fingers lifted before left the steering
    // at full.
    Finger(0, PointerPhase::Up, tc->HomeScreen());
    Frames(1);
    EXPECT_EQ(input->Read().steer, 0.0f);

    // BallCamToggled is a state that flips, not a momentary press, so the checks compare it with
    // the value from before. The second press is held for two frames and must still flip it only
    // once, back to the start.
    const bool before = input->BallCamToggled();
    Finger(4, PointerPhase::Down, At("CAM"));
    Frames(1);
    Finger(4, PointerPhase::Up, At("CAM"));
    Frames(3);
    EXPECT_NE(input->BallCamToggled(), before) << "one flip per press";
    Finger(5, PointerPhase::Down, At("CAM"));
    Frames(2);
    Finger(5, PointerPhase::Up, At("CAM"));
    Frames(2);
    EXPECT_EQ(input->BallCamToggled(), before);
}

// The scripted touches the lab uses, straight to the car's controls.
TEST_F(TouchTest, ScriptedPressesAndPushesDriveTheCar) {
    Car();
    TouchControls* tc = Overlay();
    for (const char* name : {"JUMP", "BOOST", "DRIFT"}) {
        SCOPED_TRACE(name);
        // Picks the car control that belongs to the name. The conversion to std::string makes ==
        // compare text; two char pointers would compare addresses.
        const auto held = [&](const CarControls& c) {
            return std::string(name) == "JUMP" ? c.jump : std::string(name) == "BOOST" ? c.boost : c.handbrake;
        };
        tc->Press(name, true);
        Frames(2);
        EXPECT_TRUE(held(input->Read()));
        tc->Press(name, false);
        Frames(2);
        EXPECT_FALSE(held(input->Read()));
    }
    tc->PushStick({1, 0});
    Frames(2);
    EXPECT_NEAR(input->Read().steer, 1.0f, 0.05f);
    EXPECT_EQ(tc->Stick()->Value(), (Vector2{1, 0}));
    tc->PushStick({0, 0});
    Frames(2);
    EXPECT_EQ(input->Read().steer, 0.0f);
    // Read straight after the push, with no frame between, unlike the steering checks above.
    tc->PushStick({0, 1});
    EXPECT_FLOAT_EQ(input->Read().throttle, 1.0f) << "no pedal: the stick's y is the throttle";
    tc->PushStick({});
    const bool before = input->BallCamToggled();
    tc->Press("CAM", true);
    Frames(2);
    tc->Press("CAM", false);
    Frames(1);
    EXPECT_NE(input->BallCamToggled(), before);
}

// On a desktop the overlay waits for a touch screen's finger (and takes that very touch), or for the
// launch extra; the setting still switches it off; mouse clicks are one finger, never also a boost.
TEST_F(TouchTest, DesktopShowsItForAFingerOrTheLaunchExtra) {
    Pad pad;
    TouchControls* tc = Overlay(false);
    EXPECT_FALSE(tc->Shown());
    // A mouse event carries its own id, and only other pointers count as proof of a touch screen.
    // A desktop player clicking where JUMP would be must not bring the overlay up.
    Finger(PointerEvent::MouseId, PointerPhase::Down, At("JUMP"));
    Frames(1);
    EXPECT_FALSE(tc->Shown()) << "a mouse is no touch screen";
    Finger(PointerEvent::MouseId, PointerPhase::Up, At("JUMP"));
    Finger(0, PointerPhase::Down, At("JUMP"));
    // A single frame has to do both: show the overlay and deliver the touch that caused it, so
    // that the player needn't tap twice.
    Frames(1);
    EXPECT_TRUE(tc->Shown());
    EXPECT_TRUE(pad.jump.IsPressed()) << "the first finger already presses";
    Finger(0, PointerPhase::Up, At("JUMP"));
    Frames(1);
    SceneManager::Shutdown();
    SceneManager::CreateScene("Test");

    // This flag is static and outlives the scene that was just shut down. Left set, it would show
    // the new overlay by itself, and the launch extra would prove nothing.
    TouchControls::FingerSeen = false;
    Application::SetCommandLine({"-extra", "touch=1"});
    EXPECT_TRUE(Overlay(false)->Shown());
    GameSettings::D().showTouch = false;
    GameSettings::ApplyLive();
    EXPECT_FALSE(TouchControls::Instance()->Shown());
}

TEST_F(TouchTest, MouseClicksActAsOneTouch) {
    Car();
    TouchControls* tc = Overlay();
    Mouse& mouse = Input::Devices().mouse;
    // A real click reaches the game twice, as device state and as a UI pointer event, so both are
    // fed here. leftOnUi is cleared before the event, so that the result of the previous click
    // can't decide this one.
    const auto click = [&](bool down, Vector2 at) {
        mouse.position = at;
        mouse.Set(MouseButton::Left, down);
        mouse.leftOnUi = false;
        Finger(PointerEvent::MouseId, down ? PointerPhase::Down : PointerPhase::Up, at);
        Frames(1);
    };
    click(true, At("JUMP"));
    CarControls c = input->Read();
    EXPECT_TRUE(c.jump);
    EXPECT_FALSE(c.boost) << "the click is the button's, not the mouse boost";
    click(false, At("JUMP"));
    Frames(1); // a press lasts at least one frame after the one it came in
    EXPECT_FALSE(input->Read().jump);
    click(true, tc->HomeScreen());
    // 200 to the left is past the stick's range of 110 at normal size, so the steering reaches its
    // end.
    Finger(PointerEvent::MouseId, PointerPhase::Move, tc->HomeScreen() + Vector2{-200, 0});
    Frames(1);
    EXPECT_LT(input->Read().steer, -0.99f) << "the mouse drags the stick";
    click(false, tc->HomeScreen());
    // A point away from the controls: here the left button has to keep its own meaning, the
    // counterpart to the JUMP click above, where it must not boost.
    click(true, {960, 700});
    EXPECT_TRUE(input->Read().boost) << "off the controls the mouse button boosts as before";
    click(false, {960, 700});
}

TEST_F(TouchTest, EnsureWantsAPlayerInputAndMakesOneOverlay) {
    // Called with an empty scene first: without a player input there is nothing to drive, so
    // Ensure leaves the instance null and makes no overlay.
    TouchControls::Ensure();
    EXPECT_FALSE(TouchControls::Instance()) << "no player input in the scene";
    Car();
    TouchControls::Ensure();
    TouchControls* first = TouchControls::Instance();
    ASSERT_TRUE(first);
    TouchControls::Ensure();
    EXPECT_EQ(TouchControls::Instance(), first);
    // Counts the objects in the scene as well, since an unchanged Instance alone would not reveal
    // a second overlay beside it.
    EXPECT_EQ(SceneManager::FindObjectsOfType<TouchControls>().size(), 1u);
    EXPECT_TRUE(EventSystem::Current()) << "it brings the event system along";
    GameObject::Destroy(&first->gameObject());
    // Destroy only marks the object; the flush removes it, and after that Instance has to be null
    // and not point at a dead overlay.
    SceneManager::FlushDestroyed();
    EXPECT_FALSE(TouchControls::Instance());
}

TEST_F(TouchTest, GeneratedSpritesSpotChecks) {
    const auto alpha = [](const std::shared_ptr<const Sprite>& s, int x, int y) {
        // The textures are 256 pixels wide with four bytes per pixel, row after row, and alpha is
        // the fourth byte. The cast keeps the index arithmetic in size_t.
        return s->texture->pixels.rgba[(static_cast<size_t>(y) * 256 + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(TouchControls::Disc(), 128, 128), 255);
    EXPECT_EQ(alpha(TouchControls::Disc(), 0, 0), 0);
    EXPECT_EQ(alpha(TouchControls::Circle(), 128, 128), 0);
    // Offsets from the centre are radii in units of 128 pixels: 119 / 128 = 0.93 is on the drawn
    // line, whereas the middle of the circle is empty.
    EXPECT_EQ(alpha(TouchControls::Circle(), 128 + 119, 128), 255) << "r = 0.93";
    EXPECT_EQ(alpha(TouchControls::Soft(), 127, 127), 89) << "0.35 x 255, truncated";
    EXPECT_GT(alpha(TouchControls::Soft(), 128 + 115, 128), 200) << "brighter toward the rim";
    // Compares the shared pointers, not the pixels: two calls have to return the same sprite
    // object.
    EXPECT_EQ(TouchControls::Disc(), TouchControls::Disc()) << "made once";
}

// The game's own start: the arena's match rules make the overlay, which follows the chase camera's car
// (its boost on the ring) and which the bot-only launch modes hide.
TEST_F(TouchTest, TheArenaStartMakesTheOverlayForTheCameraCar) {
    // With no registered skin the game falls back to the one it draws itself, which is the one
    // whose ring art is expected below.
    Resources::Unregister(UiSkin::ResourceName);
    {
        ArenaStart start;
        // Set before the scene loads, because the overlay is made during the start and on a
        // desktop it would wait for a finger.
        Application::isMobilePlatform = true;
        SceneManager::LoadScene(ArenaScene::Name);
        Frames(1);
        TouchControls* tc = TouchControls::Instance();
        ASSERT_TRUE(tc);
        EXPECT_EQ(tc->gameObject().GetScene().Name(), ArenaScene::Name);
        EXPECT_TRUE(tc->Shown());
        // The first car of the match is the one the camera follows here; filling its boost must
        // show on the ring one frame later.
        CarController* blue = SceneManager::FindObjectOfType<MatchManager>()->Cars().at(0);
        blue->boost = 100;
        Frames(1);
        UiImage* fill = ImageOf(*tc, "BOOST/boost_ring_fill");
        ASSERT_TRUE(fill) << "the drawn skin has ring art";
        EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
        EXPECT_TRUE(ImageOf(*tc, "BOOST/boost_ring_full_glow")->Enabled());
        // The hook is filled in during the start and is empty otherwise, so it is checked before
        // the call.
        ASSERT_TRUE(LaunchMode::HideTouch);
        LaunchMode::HideTouch();
        EXPECT_FALSE(tc->Shown());
        SceneManager::Shutdown();
    }
    // Both hooks are global and outlive the scene. Left in place, they would act on whichever test
    // runs next in this process.
    LaunchMode::HideTouch = nullptr;
    MatchManager::EnsureAtStart.clear();
}
