/*
 * Feeds hand-built SDL events into the adapter and checks the device state and pointer events that
 * come out. Key, mouse, finger and window events go straight to HandleEvent, while the virtual
 * controller travels through SDL's own queue and needs Pump. Device state can be read right after
 * an event, but the list of pointer events is read only after Input::Update. The adapter is opened
 * before each test and closed after it, and all expected positions rest on a screen of 1280 by
 * 720.
 */
#include "Engine/Input/SdlInput.h"
#include "Engine/Core/Application.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/InputAction.h"
#include "Tests/TestSupport.h"

#include <SDL.h>

// The adapter fed with SDL's own events, without a window: synthetic key, mouse and finger events,
// and a virtual joystick that SDL presents as a game controller.
namespace {
class SdlInputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs, so Close is also
        // called after a failed Open.
        ASSERT_TRUE(SdlInput::Open());
        SdlInput::SetScreenSize(1280, 720);
        SdlInput::Pump(); // controllers present at start-up announce themselves
    }
    void TearDown() override {
        SdlInput::Close();
        EngineTest::TearDown();
    }

    // Only the scancode is filled in and the key symbol stays zero, so a key is recognised by its
    // place on the keyboard and not by the layout's letter.
    static void Press(SDL_Scancode s, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = s;
        SdlInput::HandleEvent(e);
    }
    // The which field tells a real mouse from SDL_TOUCH_MOUSEID, the id SDL gives to mouse events
    // it makes from touches. Coordinates are window pixels counted from the top left.
    static void Click(bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SdlInput::HandleEvent(e);
    }
    // Here x and y are fractions of the window from the top left, as SDL reports touches, not
    // pixels. The touch device is the same for all, so fingers differ by finger id alone.
    static void FingerEvent(Uint32 type, SDL_FingerID f, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 77;
        e.tfinger.fingerId = f;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SdlInput::HandleEvent(e);
    }
    // Bound while the fixture is constructed, before SetUp runs, so the device object must stay
    // the same one through set-up.
    InputDevices& dev = Input::Devices();
};
} // namespace

TEST_F(SdlInputTest, KeysByPositionWithoutRepeats) {
    InputAction move("move", "<Keyboard>/w");
    // The parts are given as up, down, left, right. The left arrow is therefore the third one and
    // must read as (-1, 0) further down.
    move.AddComposite2D("<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                        "<Keyboard>/rightArrow");
    move.Enable();
    Press(SDL_SCANCODE_W, true);
    EXPECT_TRUE(dev.keyboard.IsDown(Key::W));
    Press(SDL_SCANCODE_W, false, true); // a stray repeat never releases
    EXPECT_TRUE(dev.keyboard.IsDown(Key::W));
    Press(SDL_SCANCODE_W, false);
    Press(SDL_SCANCODE_LEFT, true);
    EXPECT_FALSE(dev.keyboard.IsDown(Key::W));
    EXPECT_EQ(move.ReadVector2(), (Vector2{-1, 0}));
    Press(SDL_SCANCODE_LCTRL, true);
    Press(SDL_SCANCODE_SPACE, true);
    EXPECT_TRUE(dev.keyboard.IsDown(Key::LeftCtrl));
    EXPECT_TRUE(dev.keyboard.IsDown(Key::Space));
}

TEST_F(SdlInputTest, MouseFlipsYAndDropsClicksMadeFromTouches) {
    Click(true, 100, 20, SDL_TOUCH_MOUSEID);
    EXPECT_FALSE(dev.mouse.IsDown(MouseButton::Left));
    Click(true, 100, 20);
    EXPECT_TRUE(dev.mouse.IsDown(MouseButton::Left));
    // The flip is taken from the screen height: 720 - 20 = 700.
    EXPECT_EQ(dev.mouse.position, (Vector2{100, 700}));
    Click(false, 100, 20);
    // Down and up both came before this one update, and both must still be listed in order, or a
    // click shorter than a frame would be lost. The count of two also shows that the touch-made
    // click left no event behind.
    Input::Update();
    ASSERT_EQ(Input::PointerEvents().size(), 2u);
    EXPECT_EQ(Input::PointerEvents()[0].pointerId, PointerEvent::MouseId);
    EXPECT_EQ(Input::PointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_EQ(Input::PointerEvents()[1].phase, PointerPhase::Up);
}

TEST_F(SdlInputTest, FingersGetSmallIdsAndPixelsFromTheBottomLeft) {
    FingerEvent(SDL_FINGERDOWN, 1001, 0.25f, 0.25f);
    FingerEvent(SDL_FINGERDOWN, 1002, 0.5f, 1.0f);
    const auto& touches = dev.touchscreen.touches;
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].pointerId, 0);
    // 0.25 * 1280 = 320 across and (1 - 0.25) * 720 = 540 up. The second finger, at the very
    // bottom, gets (1 - 1) * 720 = 0.
    EXPECT_EQ(touches[0].position, (Vector2{320, 540}));
    EXPECT_EQ(touches[1].pointerId, 1);
    EXPECT_EQ(touches[1].position, (Vector2{640, 0}));
    FingerEvent(SDL_FINGERMOTION, 1002, 0.5f, 0.5f);
    EXPECT_EQ(dev.touchscreen.Find(1)->position, (Vector2{640, 360}));
    // Motion moves the position but leaves the place where the finger went down.
    EXPECT_EQ(dev.touchscreen.Find(1)->pressPosition, (Vector2{640, 0}));
    FingerEvent(SDL_FINGERUP, 1001, 0.25f, 0.25f);
    FingerEvent(SDL_FINGERDOWN, 1003, 0.1f, 0.1f); // the freed id is handed out again
    // Finger 1001 had id 0 and has lifted, so 1003 takes 0 while 1002 keeps 1. The new place is
    // 0.1 * 1280 = 128.
    EXPECT_EQ(dev.touchscreen.Find(0)->position.x, 128.0f);
    FingerEvent(SDL_FINGERMOTION, 999, 0.1f, 0.1f); // a finger we never saw go down
    Input::Update();
    // Two downs, one motion, one up and one more down make five. The motion of the unknown finger
    // adds none.
    EXPECT_EQ(Input::PointerEvents().size(), 5u);
    EXPECT_FALSE(dev.mouse.IsDown(MouseButton::Left)); // no made-up mouse clicks
}

TEST_F(SdlInputTest, LosingFocusReleasesEverything) {
    Press(SDL_SCANCODE_LSHIFT, true);
    Click(true, 5, 5);
    FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    // Uses up the two press events, so that the list after the next update holds only the
    // releases. The shift key makes no pointer event.
    Input::Update();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(SdlInput::HandleEvent(e));
    EXPECT_FALSE(dev.keyboard.IsDown(Key::LeftShift));
    EXPECT_FALSE(dev.mouse.IsDown(MouseButton::Left));
    EXPECT_TRUE(dev.touchscreen.touches.empty());
    Input::Update();
    ASSERT_EQ(Input::PointerEvents().size(), 2u); // the mouse and the finger are let go
    EXPECT_EQ(Input::PointerEvents()[0].phase, PointerPhase::Up);
    EXPECT_EQ(Input::PointerEvents()[1].phase, PointerPhase::Up);
}

TEST_F(SdlInputTest, BackgroundMinimiseAndLostFocusReachTheGameAsOneApplicationPause) {
    std::vector<bool> seen;
    // The callback writes to a local vector through a reference, so it has to be unsubscribed
    // before the test returns.
    const int sub = Application::Paused.Subscribe([&](bool on) { seen.push_back(on); });
    const auto windowEvent = [](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        SdlInput::HandleEvent(e);
    };
    const auto appEvent = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SdlInput::HandleEvent(e);
    };
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(seen.empty()) << "a window that never had focus (a hidden test window) cannot lose it";
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(seen.empty()) << "not paused, so nothing comes back";
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // The pause is reported when the state changes, not for each event: losing focus already
    // paused the game, so minimising adds nothing.
    EXPECT_EQ(seen, std::vector<bool>{true}) << "once for both";
    // Gaining focus ends the pause even though no restore event followed the minimise. The
    // background and foreground pair then adds one more true and false.
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    appEvent(SDL_APP_WILLENTERBACKGROUND);
    appEvent(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    Application::Paused.Unsubscribe(sub);
}

TEST_F(SdlInputTest, HotPluggedControllerMapsSticksTriggersAndButtons) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The raw joystick gets as many axes and buttons as a game controller has, so the controller
    // enums can serve directly as raw indices below.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The new controller is only announced by an SDL event, so the device list stays empty until
    // this pump.
    SdlInput::Pump();
    ASSERT_EQ(dev.gamepads.size(), 1u);

    // The device id is SDL's instance id, which is not the same as the index returned by
    // attaching. SDL finds only opened joysticks this way, so a result also shows that the adapter
    // opened it.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(dev.gamepads[0].deviceId);
    ASSERT_TRUE(js);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed away from the player
    // SDL maps a joystick axis's whole range onto the trigger's 0..32767: raw 0 is half pulled.
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_PRESSED);
    // Setting virtual values only stores them. This update turns them into events, and the pump
    // after it carries those to the adapter.
    SDL_JoystickUpdate();
    SdlInput::Pump();
    const Gamepad& pad = dev.gamepads[0];
    EXPECT_FLOAT_EQ(pad.leftStick.x, 1.0f);
    // SDL's y axis points down, so -32768 becomes up. The raw range is uneven, 32767 on one side
    // and 32768 on the other, yet both ends must give exactly 1.
    EXPECT_FLOAT_EQ(pad.leftStick.y, 1.0f);
    EXPECT_NEAR(pad.rightTrigger, 0.5f, 1e-3f);
    EXPECT_TRUE(pad.IsDown(GamepadControl::ButtonSouth));
    EXPECT_TRUE(pad.IsDown(GamepadControl::RightShoulder));
    EXPECT_FALSE(pad.IsDown(GamepadControl::ButtonEast));

    // Detaching takes the device index again, not the instance id. The pad leaves the list once
    // the removal event is pumped.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    SdlInput::Pump();
    EXPECT_TRUE(dev.gamepads.empty());
}
