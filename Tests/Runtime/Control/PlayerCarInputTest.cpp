/*
 * Checks how a player's devices and the state of the car become one set of car controls. A test
 * writes keys, pad values, settings, velocity and the ground flag directly, then calls Read, where
 * one call stands for one fixed step. Read remembers earlier steps for its steering filter and for
 * arming the air pitch, so the order and number of calls matter, and Spawn supplies a fresh car
 * and input where a clean history is needed. The ball-cam toggle goes another way: it reacts to
 * presses seen by the input update, not to Read.
 */
#include "Runtime/Control/PlayerCarInput.h"
#include "Content/CarBuilder.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/CarController.h"
#include "Tests/Runtime/Match/ServiceTest.h"

#include <cmath>
#include <functional>

namespace {

/// The first connected gamepad, plugged in when there is none.
Gamepad& FirstPad(InputDevices& d) {
    // Plugged in only on demand, so rows that use the keyboard, mouse or on-screen pad do not add
    // a gamepad.
    if (d.gamepads.empty()) {
        d.gamepads.emplace_back();
        d.gamepads[0].deviceId = 0;
    }
    return d.gamepads[0];
}

class PlayerCarInputTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Physics::ResetSettings();
        // Keeps passing frames from moving the car, which would overwrite the pose, velocity and
        // ground flag that the tests set by hand.
        Physics::SetAutoSimulation(false);
        scene = &SceneManager::CreateScene("Arena");
        Spawn();
    }
    void TearDown() override {
        Physics::ResetSettings();
        ServiceTest::TearDown();
    }

    /// A fresh car with a fresh input, standing on flat ground at rest facing +z. Nothing steps it,
    /// so what the test writes into the car is what the input reads.
    void Spawn() {
        // The old car goes first, and the flush makes that final, so its input and actions are
        // gone before the new ones are made. On the first call there is no car yet.
        if (car) GameObject::Destroy(&car->gameObject());
        SceneManager::FlushDestroyed();
        car = CarBuilder::Build(*scene, "Car_Blue", "Blue", {0, 0.05f, 0}, Quaternion::Identity());
        input = car->gameObject().AddComponent<PlayerCarInput>();
        // The input component has to be on the object before this call for the car to pick it up.
        car->SelectInput();
        Ground(true);
        // Clears held keys and sticks, so nothing from an earlier row leaks in. Settings are not
        // reset here, which is why tests set theirs again after Spawn.
        Input::Devices().Clear();
    }
    // Sets the flag that the input reads as grounded. It holds until the test changes it, as no
    // physics step runs.
    void Ground(bool on) { car->onSurface = on; }
    void Velocity(Vector3 v) { car->Body()->SetVelocity(v); }
    GameSettings::Data& S() { return GameSettings::D(); }
    InputDevices& Dev() { return Input::Devices(); }
    Gamepad& Pad() { return FirstPad(Dev()); }
    /// The grounded curve of a full-range stick value at standstill, unfiltered.
    static float GroundCurve(float x) { return StickShaper::Curve(x, GameSettings::Data{}.responseCurve); }

    Scene* scene = nullptr;
    CarController* car = nullptr;
    PlayerCarInput* input = nullptr;
};
} // namespace

// Every binding reaches its control, keyboard, mouse, gamepad and the on-screen (virtual) pad alike.
TEST_F(PlayerCarInputTest, EachBindingDrivesItsControl) {
    struct Row {
        const char* what;
        std::function<void(InputDevices&)> press;
        std::function<bool(const CarControls&)> seen;
    };
    // These helpers return small functions for the table. They capture their arguments by value,
    // because the returned function outlives the call that made it.
    auto key = [](Key k) { return [k](InputDevices& d) { d.keyboard.Set(k, true); }; };
    auto pad = [](GamepadControl c) { return [c](InputDevices& d) { FirstPad(d).Write(c, {1, 0}); }; };
    auto onScreen = [](GamepadControl c) {
        return [c](InputDevices& d) { d.virtualGamepad.Write(c, {1, 0}); };
    };
    // Steering is compared with a tolerance because it has been through the shaping, while
    // throttle and roll must be exact.
    auto steer = [](float want) {
        return [want](const CarControls& c) { return std::fabs(c.steer - want) < 1e-5f; };
    };
    auto throttle = [](float want) { return [want](const CarControls& c) { return c.throttle == want; }; };
    auto roll = [](float want) { return [want](const CarControls& c) { return c.roll == want; }; };
    const auto jump = [](const CarControls& c) { return c.jump; };
    const auto boost = [](const CarControls& c) { return c.boost; };
    const auto drift = [](const CarControls& c) { return c.handbrake; };
    const std::vector<Row> rows = {
        {"W", key(Key::W),
         [](const CarControls& c) { return c.throttle == 1 && c.pitch == 1 && c.dodge.y == 1; }},
        {"S", key(Key::S), [](const CarControls& c) { return c.throttle == -1 && c.pitch == -1; }},
        {"A", key(Key::A), steer(-1)},
        {"D", key(Key::D), steer(1)},
        {"up arrow", key(Key::UpArrow), [](const CarControls& c) { return c.throttle == 1 && c.pitch == 1; }},
        {"down arrow", key(Key::DownArrow), throttle(-1)},
        {"left arrow", key(Key::LeftArrow), steer(-1)},
        {"right arrow", key(Key::RightArrow), steer(1)},
        {"pad stick",
         [](InputDevices& d) {
             FirstPad(d).leftStick = {1, 0};
         },
         steer(1)},
        {"touch stick",
         [](InputDevices& d) {
             d.virtualGamepad.leftStick = {-1, 0};
         },
         steer(-1)},
        {"right trigger", pad(GamepadControl::RightTrigger), throttle(1)},
        {"left trigger", pad(GamepadControl::LeftTrigger), throttle(-1)},
        {"space", key(Key::Space), jump},
        {"button south", pad(GamepadControl::ButtonSouth), jump},
        {"touch JUMP", onScreen(GamepadControl::ButtonSouth), jump},
        {"left shift", key(Key::LeftShift), boost},
        {"button east", pad(GamepadControl::ButtonEast), boost},
        {"mouse", [](InputDevices& d) { d.mouse.Set(MouseButton::Left, true); }, boost},
        {"left ctrl", key(Key::LeftCtrl), drift},
        {"button west", pad(GamepadControl::ButtonWest), drift},
        {"Q", key(Key::Q), roll(-1)},
        {"left shoulder", pad(GamepadControl::LeftShoulder), roll(-1)},
        {"E", key(Key::E), roll(1)},
        {"touch ROLL_R", onScreen(GamepadControl::RightShoulder), roll(1)},
    };
    for (const Row& r : rows) {
        Spawn();
        // Reading once with nothing held proves that the control comes from the press and was not
        // on already.
        EXPECT_EQ(input->Read(), CarControls{}) << r.what << ": nothing held";
        r.press(Dev());
        EXPECT_TRUE(r.seen(input->Read())) << r.what;
    }
    // Opposite rolls cancel.
    Spawn();
    Dev().keyboard.Set(Key::Q, true);
    Dev().keyboard.Set(Key::E, true);
    // Q gives -1 and E gives 1, which add up to zero.
    EXPECT_EQ(input->Read().roll, 0.0f);
}

TEST_F(PlayerCarInputTest, PedalsAgainstStick) {
    struct Row {
        const char* what;
        float rightTrigger, leftTrigger, stickY;
        bool autoGas;
        float want;
    };
    // The pedal value is right minus left: 0 - 0.8 = -0.8 wins over the stick. A difference as
    // small as 0.52 - 0.5 = 0.02 counts as no pedal, so the stick's 0.25 is used. With auto gas
    // the stick only chooses between full forward and full reverse, and exactly -0.5 is still
    // forward.
    const Row rows[] = {
        {"no pedal: the stick drives", 0, 0, -0.6f, false, -0.6f},
        {"both pedals full count as none", 1, 1, -0.6f, false, -0.6f},
        {"a pedal beats the stick", 0.3f, 0, -0.6f, false, 0.3f},
        {"brake beats the stick", 0, 0.8f, 0.9f, false, -0.8f},
        {"pedals nearly equal count as none", 0.52f, 0.5f, 0.25f, false, 0.25f},
        {"auto gas at rest drives", 0, 0, 0, true, 1},
        {"auto gas at exactly -0.5 still drives", 0, 0, -0.5f, true, 1},
        {"auto gas below -0.5 reverses", 0, 0, -0.51f, true, -1},
        {"auto gas yields to a pedal", 0, 0.4f, 0, true, -0.4f},
    };
    for (const Row& r : rows) {
        Spawn();
        // Set after Spawn for every row, as is auto gas, so no row depends on the one before.
        S().deadzone = 0.0f; // the stick reads as it stands
        S().autoGas = r.autoGas;
        Pad().rightTrigger = r.rightTrigger;
        Pad().leftTrigger = r.leftTrigger;
        Pad().leftStick = {0, r.stickY};
        EXPECT_NEAR(input->Read().throttle, r.want, 1e-6f) << r.what;
    }
}

TEST_F(PlayerCarInputTest, AirPitchArmsOnlyOnceTheStickHasMoved) {
    S().deadzone = 0.0f;
    // In the air the pitch follows half the response curve used for steering on the ground.
    const float c = GameSettings::Data{}.responseCurve / 2.0f;
    // One call is one step. The ground flag is set before the read, so the last grounded call
    // fixes the stick position from which later movement in the air is measured.
    auto readAt = [&](float y, bool ground) {
        Ground(ground);
        Pad().leftStick = {0, y};
        return input->Read().pitch;
    };
    EXPECT_FLOAT_EQ(readAt(0.6f, true), 0.6f); // on the ground pitch is the stick
    EXPECT_EQ(readAt(0.6f, false), 0.0f);      // took off holding it forward: no pitch
    EXPECT_EQ(readAt(0.8f, false), 0.0f);      // moved 0.2: still not
    // The last grounded step had the stick at 0.6, so 0.8 is a move of 0.2 and 0.86 one of 0.26.
    // Once past 0.25 the pitch stays armed until landing, even when the stick returns to 0.6.
    EXPECT_FLOAT_EQ(readAt(0.86f, false), StickShaper::Curve(0.86f, c)); // moved past 0.25: follows
    EXPECT_FLOAT_EQ(readAt(0.6f, false), StickShaper::Curve(0.6f, c));   // and keeps following
    EXPECT_FLOAT_EQ(readAt(0.0f, true), 0.0f);                           // landed
    // The landing step read 0, so the new flight measures from there: -0.2 is too small a move and
    // -0.3 is enough. The direction of the move does not matter.
    EXPECT_EQ(readAt(-0.2f, false), 0.0f); // a new flight: disarmed, measured from the last ground step
    EXPECT_FLOAT_EQ(readAt(-0.3f, false), StickShaper::Curve(-0.3f, c));
}

TEST_F(PlayerCarInputTest, InvertPitchFlipsOnlyPitch) {
    S().deadzone = 0.0f;
    Pad().leftStick = {0.5f, 0.7f};
    const CarControls plain = input->Read();
    // A new car and input, so both reads are the first of their kind and no filter history can
    // explain a difference.
    Spawn();
    S().deadzone = 0.0f;
    S().invertPitch = true;
    Pad().leftStick = {0.5f, 0.7f};
    const CarControls inverted = input->Read();
    EXPECT_FLOAT_EQ(inverted.pitch, -plain.pitch);
    EXPECT_FLOAT_EQ(inverted.steer, plain.steer);
    EXPECT_FLOAT_EQ(inverted.throttle, plain.throttle); // the stick still drives forward
    EXPECT_EQ(inverted.dodge, plain.dodge);
}

TEST_F(PlayerCarInputTest, FirstGroundedStepAfterLandingIsUnfiltered) {
    S().deadzone = 0.0f;
    Pad().leftStick = {0.3f, 0};
    // Ten steps at 0.3 let the filter settle, so the jump to 0.9 has something to lag behind.
    for (int i = 0; i < 10; ++i)
        input->Read();
    Pad().leftStick = {0.9f, 0};
    const float filtered = input->Read().steer;
    // The margin of 0.05 makes sure that the lag is real smoothing and not rounding.
    EXPECT_LT(filtered, GroundCurve(0.9f) - 0.05f); // on the ground the filter smooths the jump

    Spawn();
    S().deadzone = 0.0f;
    Pad().leftStick = {0.3f, 0};
    for (int i = 0; i < 10; ++i)
        input->Read();
    Ground(false);
    // A single airborne read is enough to make the next grounded step start afresh. Without this
    // read the input would never notice that the car had left the ground.
    input->Read();
    Ground(true);
    Pad().leftStick = {0.9f, 0};
    EXPECT_FLOAT_EQ(input->Read().steer, GroundCurve(0.9f));
}

TEST_F(PlayerCarInputTest, SlipAngleFeedsCounterSteer) {
    struct Row {
        const char* what;
        Vector3 velocity;
        bool handbrake;
        float want;
    };
    // Car faces +z and slides toward +x: that slip counts as positive.
    const float slip = std::atan2(5.0f, 10.0f) * Mathf::Rad2Deg;
    // The slip is atan2(5, 10) = 26.6 degrees. Help starts at 6 degrees and is full at 31, so here
    // it is (26.6 - 6) / 25 = 0.82.
    const float help = Mathf::Clamp01((slip - 6.0f) / 25.0f);
    // The zero rows are the cases where help must stay out: no slip, rolling backwards, a
    // deliberate drift, a speed too low for the angle to mean anything, and vertical speed, which
    // is not part of the slip.
    const Row rows[] = {
        {"sliding right", {5, 0, 10}, false, help},
        {"sliding left", {-5, 0, 10}, false, -help},
        {"straight", {0, 0, 10}, false, 0},
        {"reversing", {5, 0, -10}, false, 0},
        {"handbrake drift", {5, 0, 10}, true, 0},
        {"barely moving across", {0.9f, 0.3f, 0}, false, 0},
        {"falling speed is not slip", {0, -20, 10}, false, 0},
    };
    for (const Row& r : rows) {
        Spawn();
        // Full strength with no steering held, so the steer that comes out is the help alone.
        S().counterSteer = 1.0f;
        Velocity(r.velocity);
        if (r.handbrake) Dev().keyboard.Set(Key::LeftCtrl, true);
        EXPECT_NEAR(input->Read().steer, r.want, 1e-4f) << r.what;
    }
}

TEST_F(PlayerCarInputTest, TheCarDrivesWithIt) {
    EXPECT_EQ(car->Input(), input);
    EXPECT_FALSE(input->IsBot());
    Dev().keyboard.Set(Key::W, true);
    // Steps only the car, which should read its input and keep the result in Controls. The physics
    // world does not advance.
    car->Step(1.0f / 120.0f);
    EXPECT_EQ(car->Controls().throttle, 1.0f);
}

// The car's own facts reach the shaping: a car sliding sideways gets counter-steer, a car whose
// nose points the other way sees the same velocity as reversing.
TEST_F(PlayerCarInputTest, ReadsItsOwnCarsPoseAndBody) {
    S().counterSteer = 1.0f;
    Velocity({5, 0, 10});
    const float sliding = input->Read().steer;
    EXPECT_GT(sliding, 0.1f);
    Spawn();
    S().counterSteer = 1.0f;
    // The velocity is given in world space and stays the same, so only the car's rotation turns
    // the slide into reversing. Help that ignored the pose would still steer here.
    car->Body()->SetRotation(Quaternion::Euler(0, 180, 0));
    Velocity({5, 0, 10});
    EXPECT_EQ(input->Read().steer, 0.0f);
}

TEST_F(PlayerCarInputTest, WithoutACarItDrivesAsOnFlatGround) {
    // Flat ground means steering along the grounded curve, with pitch equal to the raw stick. In
    // the air the same stick would give a curved pitch, or none before it is armed.
    auto expectFlat = [&](PlayerCarInput* in, const char* what) {
        S().deadzone = 0.0f;
        Pad().leftStick = {0.5f, 0.5f};
        const CarControls c = in->Read();
        EXPECT_NEAR(c.steer, GroundCurve(0.5f), 1e-5f) << what;
        EXPECT_NEAR(c.pitch, 0.5f, 1e-5f) << what;
    };
    GameObject* bare = GameObject::Create("Bare", *scene);
    expectFlat(bare->AddComponent<PlayerCarInput>(), "never had a car");

    // The car goes while its input lives on (a component removed from the object).
    Ground(false);
    // Removes the car and its body but not the object, so the input component lives on. Both calls
    // come before the flush because the second still goes through the car. After the flush the
    // fixture's car pointer is dead, so Spawn, Ground and Velocity must not be called any more.
    GameObject::Destroy(car);
    GameObject::Destroy(car->Body());
    SceneManager::FlushDestroyed();
    expectFlat(input, "car removed");
}

TEST_F(PlayerCarInputTest, BallCamTogglesOncePerPress) {
    EXPECT_FALSE(input->BallCamToggled());
    Dev().keyboard.Set(Key::C, true);
    // The key stays down through four updates, and only the first one sees a new press.
    for (int i = 0; i < 4; ++i)
        Input::Update();
    EXPECT_TRUE(input->BallCamToggled());
    Dev().keyboard.Clear();
    // An update with the key up has to come in between, so that the next press counts as a new
    // one. The on-screen button then toggles the camera back to off.
    Input::Update();
    Dev().virtualGamepad.Write(GamepadControl::ButtonNorth, {1, 0}); // the touch CAM button
    Input::Update();
    Dev().virtualGamepad.Clear();
    Input::Update();
    EXPECT_FALSE(input->BallCamToggled());
}

TEST_F(PlayerCarInputTest, TapsShorterThanAFrameStillJumpAndToggle) {
    Input::Install();
    // A jump tap: down and up between two frames; the frame's fixed steps still see the press.
    Dev().keyboard.Set(Key::Space, true);
    Dev().keyboard.Set(Key::Space, false);
    // The key is already up when the frame starts, so the press has to be remembered rather than
    // read from the current key state. It lasts for exactly one frame, as the next read shows.
    Frames(1);
    EXPECT_TRUE(input->Read().jump);
    Frames(1);
    EXPECT_FALSE(input->Read().jump);
    // A ball-cam tap the same way toggles once.
    Dev().keyboard.Set(Key::C, true);
    Dev().keyboard.Set(Key::C, false);
    // Two frames let both the press and the release go through, and the toggle must change only
    // once.
    Frames(2);
    EXPECT_TRUE(input->BallCamToggled());
}

TEST_F(PlayerCarInputTest, ReenablingLeavesOneLiveSet) {
    for (int i = 0; i < 20; ++i) {
        input->SetEnabled(false);
        // Disabling has to switch off all of the input's actions. One left on would add up over
        // the twenty rounds.
        EXPECT_EQ(Input::EnabledActionCount(), 0u);
        input->SetEnabled(true);
    }
    // The count covers the whole input system, so nine means that this one input's actions are on
    // exactly once. A new binding action in the input changes this number.
    EXPECT_EQ(Input::EnabledActionCount(), 9u);
    Dev().keyboard.Set(Key::C, true);
    Input::Update();
    EXPECT_TRUE(input->BallCamToggled()); // one handler: toggled once, not 21 times
}

TEST_F(PlayerCarInputTest, DisabledOrNeverEnabledReadsNothing) {
    Dev().keyboard.Set(Key::W, true);
    Dev().keyboard.Set(Key::Space, true);
    input->SetEnabled(false);
    // Both keys are still held here, so empty controls come from the disabled state and not from a
    // lack of input.
    EXPECT_EQ(input->Read(), CarControls{});
    Dev().keyboard.Set(Key::C, true);
    Input::Update();
    EXPECT_FALSE(input->BallCamToggled());

    GameObject* parked = GameObject::Create("Parked");
    // Deactivated before the component is added, so the input never goes through being enabled and
    // has to cope with a read all the same.
    parked->SetActive(false);
    auto* never = parked->AddComponent<PlayerCarInput>();
    EXPECT_EQ(never->Read(), CarControls{});
}

// A hand-edited settings file cannot turn the steering around: stored values arrive range-checked.
TEST_F(PlayerCarInputTest, StoredOutOfRangeSettingsNeverReverseTheSteer) {
    // Console output is off while the bad values are loaded and read. It is switched back on
    // before the checks, so it is restored even if one of them fails.
    Log::SetConsole(false);
    Prefs::SetString(GameSettings::Key,
                     R"({"version":4,"responseCurve":3,"deadzone":-2,"steerSmoothing":1e39})");
    // Forces the next access to load the settings again from the text stored above. The 1e39 in it
    // is beyond the largest float, about 3.4e38, so taken as it stands it would become infinity in
    // the steering filter.
    GameSettings::Unload();
    Pad().leftStick = {0.1f, 0};
    const float small = input->Read().steer;
    Pad().leftStick = {0.6f, 0};
    const float more = input->Read().steer;
    Log::SetConsole(true);
    EXPECT_GT(small, 0.0f);
    // A larger push must steer further the same way, which rules out both a reversed and a stuck
    // curve.
    EXPECT_GT(more, small);
    EXPECT_TRUE(std::isfinite(more));
}
