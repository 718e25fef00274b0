/*
 * Drives on-screen buttons and sticks and reads the result through input actions bound to the same
 * gamepad paths, so each check covers the whole way from component to virtual gamepad to action.
 * The fixture enables one action for the south button and one for the left stick, and no input
 * update runs between a press and the read that follows it. Beyond the plain case, the tests cover
 * held controls being taken away, two buttons sharing one path, and paths that name no gamepad
 * control.
 */
#include "Engine/Input/OnScreenControl.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Handle.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/InputAction.h"
#include "Tests/TestSupport.h"

namespace {
class OnScreenControlTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::CreateScene("Test");
        jump.Enable();
        move.Enable();
    }
    InputAction jump{"jump", "<Gamepad>/buttonSouth"};
    InputAction move{"move", "<Gamepad>/leftStick"};
};
} // namespace

TEST_F(OnScreenControlTest, ButtonAndStickDriveTheVirtualGamepad) {
    auto* go = GameObject::Create("JUMP");
    auto* button = go->AddComponent<OnScreenButton>("<Gamepad>/buttonSouth");
    auto* stick = GameObject::Create("STICK")->AddComponent<OnScreenControl>("<Gamepad>/leftStick");
    button->PointerDown();
    EXPECT_TRUE(jump.IsPressed());
    button->PointerUp();
    EXPECT_FALSE(jump.IsPressed());
    stick->SendValue({0.6f, -0.8f});
    EXPECT_FLOAT_EQ(move.ReadVector2().x, 0.6f);
    EXPECT_FLOAT_EQ(move.ReadVector2().y, -0.8f);
}

// Whatever takes a held control away puts it back to rest, so nothing stays held.
TEST_F(OnScreenControlTest, HeldControlGoesToRestWhenItGoesAway) {
    struct Row {
        const char* how;
        // Gets both the object and the control, so a row can act on either. The lambdas capture
        // nothing, which lets them convert to a plain function pointer.
        void (*takeAway)(GameObject&, OnScreenControl&);
    };
    const Row rows[] = {
        {"disabled", [](GameObject&, OnScreenControl& c) { c.SetEnabled(false); }},
        {"object deactivated", [](GameObject& go, OnScreenControl&) { go.SetActive(false); }},
        {"component destroyed", [](GameObject&, OnScreenControl& c) { GameObject::Destroy(&c); }},
        {"object destroyed", [](GameObject& go, OnScreenControl&) { GameObject::Destroy(&go); }},
        {"path changed", [](GameObject&, OnScreenControl& c) { c.SetControlPath("<Gamepad>/buttonEast"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        auto* go = GameObject::Create("CTRL");
        // Some rows destroy the object, after which go must not be touched. The handle is asked
        // instead.
        const Handle<GameObject> alive(go);
        auto* button = go->AddComponent<OnScreenButton>("<Gamepad>/buttonSouth");
        auto* stick = go->AddComponent<OnScreenControl>("<Gamepad>/leftStick");
        button->PointerDown();
        stick->SendValue({1.0f, 0.0f});
        // Both controls are taken away before the flush, so rows that act on the object do so
        // twice. That needs the object and its components to stay usable until FlushDestroyed.
        r.takeAway(*go, *button);
        r.takeAway(*go, *stick);
        SceneManager::FlushDestroyed();
        EXPECT_FALSE(jump.IsPressed());
        EXPECT_EQ(move.ReadVector2(), Vector2{});
        // Most rows leave the object alive. It is removed here so that the next row starts without
        // a second control on the same paths.
        if (GameObject* left = alive.Get()) GameObject::Destroy(left);
        SceneManager::FlushDestroyed();
    }
}

TEST_F(OnScreenControlTest, InactiveControlWritesNothingAndIdleOneClearsNothing) {
    auto* held = GameObject::Create("A")->AddComponent<OnScreenButton>("<Gamepad>/buttonSouth");
    auto* idle = GameObject::Create("B")->AddComponent<OnScreenButton>("<Gamepad>/buttonSouth");
    held->PointerDown();
    idle->SetEnabled(false); // never pressed: leaves the other button's press alone
    EXPECT_TRUE(jump.IsPressed());
    idle->PointerDown(); // disabled: ignored
    held->PointerUp();
    EXPECT_FALSE(jump.IsPressed());
}

TEST_F(OnScreenControlTest, PathThatIsNoGamepadControlWritesNothing) {
    // The errors are expected, so they stay off the console while the capture still counts them.
    Log::SetConsole(false);
    LogCapture log;
    auto* go = GameObject::Create("BAD");
    auto* keyButton = go->AddComponent<OnScreenButton>("<Keyboard>/space");
    auto* unknown = go->AddComponent<OnScreenButton>("<Gamepad>/buttonSouthWest");
    keyButton->PointerDown();
    unknown->PointerDown();
    Log::SetConsole(true);
    EXPECT_FALSE(Input::Devices().keyboard.IsDown(Key::Space));
    EXPECT_FALSE(jump.IsPressed());
    // One error for each of the two components, creation and press taken together. Logging at both
    // moments would give 4.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}
