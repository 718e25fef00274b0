/*
 * Tests named input actions from the device state up to their callbacks. The tests write straight
 * into the shared device state and read an action back, which reflects the devices at once.
 * Presses are different: Input::Update compares the state with the last frame, fires Performed and
 * publishes key presses and pointer events. A change of state therefore needs an Update before a
 * callback can be expected, and a release has to be seen before the next press counts.
 */
#include "Engine/Input/InputAction.h"
#include "Engine/Input/Input.h"
#include "Tests/TestSupport.h"

#include <functional>
#include <memory>

namespace {
class InputActionTest : public EngineTest {
protected:
    // Refers to the shared devices and not to a copy, so writes here are what the actions read.
    InputDevices& dev = Input::Devices();

    Gamepad& AddPad(int id) {
        Gamepad p;
        p.deviceId = id;
        dev.gamepads.push_back(p);
        // The reference points into a vector and may dangle once another pad is added, so use it
        // before the next call.
        return dev.gamepads.back();
    }
};

void ExpectNear(Vector2 got, Vector2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}
} // namespace

TEST(InputControlTest, PathsRoundTripAndUnknownOnesAreRejected) {
    for (const char* path : {"<Keyboard>/w",           "<Keyboard>/a",           "<Keyboard>/z",
                             "<Keyboard>/0",           "<Keyboard>/9",           "<Keyboard>/upArrow",
                             "<Keyboard>/downArrow",   "<Keyboard>/leftArrow",   "<Keyboard>/rightArrow",
                             "<Keyboard>/space",       "<Keyboard>/leftShift",   "<Keyboard>/leftCtrl",
                             "<Keyboard>/escape",      "<Mouse>/leftButton",     "<Gamepad>/leftStick",
                             "<Gamepad>/rightTrigger", "<Gamepad>/leftTrigger",  "<Gamepad>/buttonSouth",
                             "<Gamepad>/buttonEast",   "<Gamepad>/buttonWest",   "<Gamepad>/buttonNorth",
                             "<Gamepad>/leftShoulder", "<Gamepad>/rightShoulder"}) {
        const auto c = InputControl::Parse(path);
        // Stops the test on a rejected path, because the next line reads through the result.
        ASSERT_TRUE(c) << path;
        EXPECT_EQ(c->Path(), path);
    }
    // Matching is exact: a capital W, a lower-case "leftstick", missing brackets and trailing
    // parts are refused, not repaired.
    for (const char* bad : {"", "<Keyboard>/", "<Keyboard>/W", "<Keyboard>/ww", "Keyboard/w", "<Joystick>/w",
                            "<Gamepad>/leftstick", "<Gamepad>", "<Mouse>/leftButton/x"})
        EXPECT_FALSE(InputControl::Parse(bad)) << bad;
}

// Each kind of control reaches a one-binding action with its own value.
TEST_F(InputActionTest, EachControlKindReachesItsAction) {
    // A control with a single value shows up in x with y at 0. Rows that want {0, 0} touch a
    // neighbouring control, to show that the binding does not react to it.
    struct Row {
        const char* path;
        std::function<void(InputDevices&)> set;
        Vector2 want;
    };
    const std::vector<Row> rows = {
        {"<Keyboard>/space", [](InputDevices& d) { d.keyboard.Set(Key::Space, true); }, {1, 0}},
        {"<Keyboard>/q", [](InputDevices& d) { d.keyboard.Set(Key::Q, true); }, {1, 0}},
        {"<Keyboard>/q", [](InputDevices& d) { d.keyboard.Set(Key::E, true); }, {0, 0}},
        {"<Mouse>/leftButton", [](InputDevices& d) { d.mouse.Set(MouseButton::Left, true); }, {1, 0}},
        {"<Mouse>/leftButton", [](InputDevices& d) { d.mouse.Set(MouseButton::Right, true); }, {0, 0}},
        {"<Gamepad>/buttonWest",
         [](InputDevices& d) {
             d.gamepads[0].Write(GamepadControl::ButtonWest, {1, 0});
         },
         {1, 0}},
        {"<Gamepad>/buttonWest",
         [](InputDevices& d) {
             d.gamepads[0].Write(GamepadControl::ButtonNorth, {1, 0});
         },
         {0, 0}},
        {"<Gamepad>/buttonNorth",
         [](InputDevices& d) {
             // The virtual pad answers to the same path as a real one.
             d.virtualGamepad.Write(GamepadControl::ButtonNorth, {1, 0});
         },
         {1, 0}},
        {"<Gamepad>/rightTrigger", [](InputDevices& d) { d.gamepads[0].rightTrigger = 0.3f; }, {0.3f, 0}},
        {"<Gamepad>/leftStick",
         [](InputDevices& d) {
             d.gamepads[0].leftStick = {0.3f, -0.4f};
         },
         {0.3f, -0.4f}},
        {"<Gamepad>/leftStick",
         [](InputDevices& d) {
             d.virtualGamepad.leftStick = {-1, 0};
         },
         {-1, 0}},
    };
    for (const Row& r : rows) {
        // Clears what the row before left pressed. The pad is added afterwards because many rows
        // write to gamepads[0].
        Input::Reset();
        AddPad(0);
        InputAction a("probe", r.path);
        a.Enable();
        r.set(dev);
        SCOPED_TRACE(r.path);
        ExpectNear(a.ReadVector2(), r.want);
        // The float reading is the length of the vector, so it drops the direction: a stick at
        // (-1, 0) reads 1.
        EXPECT_NEAR(a.ReadFloat(), r.want.Magnitude(), 1e-5f);
        // A control counts as pressed from 0.5 on, so the trigger at 0.3 gives a value without
        // being a press.
        EXPECT_EQ(a.IsPressed(), r.want.Magnitude() >= 0.5f);
    }
}

TEST_F(InputActionTest, CompositeCancelsOppositesAndShortensDiagonals) {
    InputAction move("move", "<Gamepad>/leftStick");
    // The order of the four paths is up, down, left, right.
    move.AddComposite2D("<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d");
    move.Enable();
    struct Row {
        std::vector<Key> keys;
        Vector2 want;
    };
    // One over the square root of two: W and D add up to (1, 1), which is shortened to length 1 so
    // that diagonals are no stronger than straight input.
    const float d = 0.70710678f;
    const std::vector<Row> rows = {
        {{}, {0, 0}},
        {{Key::W}, {0, 1}},
        {{Key::S}, {0, -1}},
        {{Key::A}, {-1, 0}},
        {{Key::D}, {1, 0}},
        {{Key::W, Key::S}, {0, 0}},
        {{Key::A, Key::D}, {0, 0}},
        {{Key::W, Key::D}, {d, d}},
        {{Key::S, Key::A}, {-d, -d}},
        {{Key::W, Key::S, Key::D}, {1, 0}},
    };
    for (const Row& r : rows) {
        // Keys stay down until cleared, so the row before would leak into this one.
        dev.keyboard.Clear();
        for (Key k : r.keys)
            dev.keyboard.Set(k, true);
        SCOPED_TRACE(::testing::Message()
                     << "keys " << r.keys.size() << " want " << r.want.x << "," << r.want.y);
        ExpectNear(move.ReadVector2(), r.want);
    }
}

// Several actuated bindings never add up: the most actuated wins, a tie keeps the binding added first.
TEST_F(InputActionTest, MostActuatedBindingWins) {
    InputAction throttle("throttle", "<Gamepad>/rightTrigger");
    throttle.AddBinding("<Keyboard>/w");
    InputAction move("move", "<Keyboard>/w");
    move.AddComposite2D("<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d")
        .AddComposite2D("<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                        "<Keyboard>/rightArrow")
        .AddBinding("<Gamepad>/leftStick");
    throttle.Enable();
    move.Enable();
    // No other pad is added in this test, so the reference stays valid.
    Gamepad& pad = AddPad(3);

    pad.rightTrigger = 0.4f;
    EXPECT_FLOAT_EQ(throttle.ReadFloat(), 0.4f);
    dev.keyboard.Set(Key::W, true);
    // The key's 1 replaces the trigger's 0.4; a sum would give 1.4.
    EXPECT_FLOAT_EQ(throttle.ReadFloat(), 1.0f);
    dev.keyboard.Clear();

    // WASD right and arrows up: both length 1, the WASD composite came first.
    dev.keyboard.Set(Key::D, true);
    dev.keyboard.Set(Key::UpArrow, true);
    ExpectNear(move.ReadVector2(), {1, 0});
    dev.keyboard.Clear();

    // A small stick loses to a key, a bigger deflection of it beats nothing.
    dev.keyboard.Set(Key::LeftArrow, true);
    // This deflection is about 0.22 long, well below the key's 1.
    dev.gamepads[0].leftStick = {0.2f, 0.1f};
    ExpectNear(move.ReadVector2(), {-1, 0});
    dev.keyboard.Clear();
    ExpectNear(move.ReadVector2(), {0.2f, 0.1f});
}

TEST_F(InputActionTest, GamepadPathsReadEveryPadAndTheVirtualOne) {
    InputAction stick("move", "<Gamepad>/leftStick");
    InputAction jump("jump", "<Gamepad>/buttonSouth");
    stick.Enable();
    jump.Enable();
    AddPad(1).leftStick = {0.2f, 0.0f};
    AddPad(2).leftStick = {0.0f, -0.7f};
    // Across pads the longest deflection wins as well: 0.7 on the second beats 0.2 on the first,
    // whatever the order they were added in.
    ExpectNear(stick.ReadVector2(), {0.0f, -0.7f});
    dev.virtualGamepad.leftStick = {0.9f, 0.0f};
    ExpectNear(stick.ReadVector2(), {0.9f, 0.0f});
    dev.gamepads[0].Write(GamepadControl::ButtonSouth, {1, 0});
    // The first pad alone holds the button, so one pad is enough for a press.
    EXPECT_TRUE(jump.IsPressed());
    dev.gamepads.clear(); // unplugged: its held button goes with it
    EXPECT_FALSE(jump.IsPressed());
}

TEST_F(InputActionTest, PerformedOncePerPress) {
    InputAction cam("ballCam", "<Keyboard>/c");
    cam.AddBinding("<Gamepad>/buttonNorth");
    int performed = 0;
    cam.Performed.Subscribe([&] { ++performed; });
    cam.Enable();
    // An Update with nothing pressed must not fire, and it gives the first press a released state
    // to start from.
    Input::Update();
    EXPECT_EQ(performed, 0);

    dev.keyboard.Set(Key::C, true);
    for (int i = 0; i < 5; ++i)
        Input::Update(); // held: one
    EXPECT_EQ(performed, 1);
    // A second control joining in while the first is held is still the same press.
    dev.virtualGamepad.Write(GamepadControl::ButtonNorth, {1, 0});
    Input::Update();
    EXPECT_EQ(performed, 1);
    // The action counts as released once both controls are up; letting go of just one would
    // continue the same press.
    dev.keyboard.Clear();
    dev.virtualGamepad.Clear();
    // This Update has to see the release, or the next button press would not count as a new one.
    Input::Update();
    dev.virtualGamepad.Write(GamepadControl::ButtonNorth, {1, 0});
    Input::Update();
    EXPECT_EQ(performed, 2);
}

TEST_F(InputActionTest, TapsBetweenTwoFramesAreSeenOnce) {
    InputAction jump("jump", "<Keyboard>/space");
    jump.AddBinding("<Gamepad>/buttonSouth").AddBinding("<Mouse>/leftButton");
    int performed = 0;
    jump.Performed.Subscribe([&] { ++performed; });
    jump.Enable();
    AddPad(3);
    // One entry for each source, as a short tap has to be remembered by the keyboard, the virtual
    // pad, a real pad and the mouse alike.
    const std::function<void(bool)> taps[] = {
        [&](bool on) { dev.keyboard.Set(Key::Space, on); },
        [&](bool on) {
            dev.virtualGamepad.Write(GamepadControl::ButtonSouth, {on ? 1.0f : 0.0f, 0});
        },
        [&](bool on) {
            dev.gamepads[0].Write(GamepadControl::ButtonSouth, {on ? 1.0f : 0.0f, 0});
        },
        [&](bool on) { dev.mouse.Set(MouseButton::Left, on); },
    };
    for (size_t i = 0; i < std::size(taps); ++i) {
        // Down and up again before the frame looks: held for that frame, performed once.
        taps[i](true);
        taps[i](false);
        Input::Update();
        // The control is already up again, but the tap is kept for one frame so that code polling
        // IsPressed does not miss it.
        EXPECT_TRUE(jump.IsPressed()) << i;
        // The counter runs on through the loop: after the tap with index i there have been i + 1
        // presses.
        EXPECT_EQ(performed, static_cast<int>(i) + 1) << i;
        Input::Update();
        EXPECT_FALSE(jump.IsPressed()) << i;
        EXPECT_EQ(performed, static_cast<int>(i) + 1) << i;
    }
    // Held, then let go and pressed again between two frames: a second press.
    dev.keyboard.Set(Key::Space, true);
    Input::Update();
    // Four taps from the loop and this press make five.
    EXPECT_EQ(performed, 5);
    dev.keyboard.Set(Key::Space, false);
    dev.keyboard.Set(Key::Space, true);
    Input::Update();
    // Before and after the gap the key is down, so comparing the two states alone would miss this
    // press; the release in between has to be remembered.
    EXPECT_EQ(performed, 6);
    Input::Update();
    EXPECT_EQ(performed, 6) << "still held: the same press";
    // The frame's key presses see such a tap too, once.
    dev.keyboard.Set(Key::Escape, true);
    dev.keyboard.Set(Key::Escape, false);
    Input::Update();
    EXPECT_TRUE(Input::KeyPressed(Key::Escape));
    // Takes the press away from later readers in the same frame, so one Escape is not handled
    // twice.
    Input::ConsumeKey(Key::Escape);
    EXPECT_FALSE(Input::KeyPressed(Key::Escape)) << "taken";
    Input::Update();
    // A key press lasts for one Update, whether it was consumed or not.
    EXPECT_FALSE(Input::KeyPressed(Key::Escape));
}

TEST_F(InputActionTest, DisabledReadsZeroAndNeverPerforms) {
    InputAction boost("boost", "<Keyboard>/leftShift");
    int performed = 0;
    boost.Performed.Subscribe([&] { ++performed; });
    dev.keyboard.Set(Key::LeftShift, true);
    EXPECT_FALSE(boost.Enabled()); // actions start disabled
    EXPECT_EQ(boost.ReadFloat(), 0.0f);
    Input::Update();
    EXPECT_EQ(performed, 0);

    // Enabled while the key is already held: it reads at once, but it is no new press.
    boost.Enable();
    EXPECT_TRUE(boost.IsPressed());
    // The key was down before the action was enabled, so this Update finds no change to report.
    Input::Update();
    EXPECT_EQ(performed, 0);
    dev.keyboard.Clear();
    // The release must be seen by an Update here; without it the key would still count as held
    // from before.
    Input::Update();
    dev.keyboard.Set(Key::LeftShift, true);
    Input::Update();
    EXPECT_EQ(performed, 1);

    boost.Disable();
    // The key is still down at this point, so the false comes from the action being disabled.
    EXPECT_FALSE(boost.IsPressed());
    ExpectNear(boost.ReadVector2(), {0, 0});
    dev.keyboard.Clear();
    Input::Update();
    dev.keyboard.Set(Key::LeftShift, true);
    Input::Update();
    // A full release and press went by while disabled, and the count has not moved.
    EXPECT_EQ(performed, 1);
}

TEST_F(InputActionTest, CallbackMayDeleteOtherActions) {
    auto a = std::make_unique<InputAction>("a", "<Keyboard>/space");
    auto b = std::make_unique<InputAction>("b", "<Keyboard>/space");
    int bPerformed = 0;
    // Deletes b while Update is still working through the enabled actions, so Update must not
    // touch an action that has gone since it began.
    a->Performed.Subscribe([&] { b.reset(); });
    b->Performed.Subscribe([&] { ++bPerformed; });
    a->Enable();
    b->Enable();
    dev.keyboard.Set(Key::Space, true);
    // Both actions are due here. The one enabled first runs first and removes the other, whose
    // callback then never fires.
    Input::Update();
    EXPECT_FALSE(b);
    EXPECT_EQ(bPerformed, 0);
}

TEST_F(InputActionTest, UnknownPathIsLoggedOnceAndReadsZero) {
    // The errors are expected, so they are kept off the console and only captured. The setting is
    // shared and is switched back on below.
    Log::SetConsole(false);
    LogCapture log;
    {
        InputAction a("jump", "<Keyboard>/spcae");
        a.AddBinding("<Keyboard>/space");
        // A part whose path is unknown or empty adds nothing, while the others keep working: S
        // alone still gives (0, -1).
        a.AddComposite2D("<Keyboard>/spcae", "<Keyboard>/s", "", "<Keyboard>/d");
        a.Enable();
        dev.keyboard.Set(Key::S, true);
        ExpectNear(a.ReadVector2(), {0, -1});
    }
    // Repeats a path that has already been reported, in a new action, and must not log it again.
    InputAction again("jump", "<Keyboard>/spcae");
    Log::SetConsole(true);
    ASSERT_EQ(log.Count(LogLevel::Error), 2); // the misspelt key and the empty path, each once
    // The message quotes the path, so the misspelt binding can be found from the log.
    EXPECT_NE(log.lines[0].text.find("\"<Keyboard>/spcae\""), std::string::npos);
}

TEST_F(InputActionTest, UpdatePublishesTheFramesPointerEventsInOrder) {
    Input::QueuePointerEvent({3, PointerPhase::Down, {10, 20}});
    Input::QueuePointerEvent({3, PointerPhase::Up, {11, 21}});
    // Queued events stay hidden until the next Update, so readers see one fixed list throughout a
    // frame.
    EXPECT_TRUE(Input::PointerEvents().empty());
    Input::Update();
    ASSERT_EQ(Input::PointerEvents().size(), 2u);
    // A tap that begins and ends between two frames keeps both events, with Down first.
    EXPECT_EQ(Input::PointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_EQ(Input::PointerEvents()[1].phase, PointerPhase::Up);
    Input::Update();
    // The list is replaced by each Update, so events that were not read in their frame are gone.
    EXPECT_TRUE(Input::PointerEvents().empty());
}

TEST_F(InputActionTest, InstalledHookRunsPumpThenUpdateEachFrame) {
    InputAction jump("jump", "<Keyboard>/space");
    jump.Enable();
    int performed = 0;
    jump.Performed.Subscribe([&] { ++performed; });
    // The function runs as part of each frame and sets the key from the frame number: down in odd
    // frames, up in even ones. The release in frame 2 is what makes frame 3 a second press.
    Input::Install([&] { dev.keyboard.Set(Key::Space, Time::frameCount % 2 == 1); });
    Frames(4); // pressed in frames 1 and 3
    EXPECT_EQ(performed, 2);
}
