/*
 * Asks yes-or-no questions through a single shared popup and checks what is shown, which callback
 * runs and who receives the input. Ask creates the popup when there is none and stores the
 * callback; YES runs it, while NO and Escape drop it. Tests answer either by calling the buttons
 * directly or by real taps and key presses, which also show that the popup shields the screens
 * behind it.
 */
#include "Engine/Input/Input.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Text.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Runtime/Screens/ScreensFixture.h"

namespace {
/// A screen behind the popup that reacts to Escape in its Update, as the menus do.
class EscapeWatcher : public Component {
public:
    // Adds one for each update in which Escape counts as newly pressed, so 0 proves that the press
    // never reached the screen.
    int seen = 0;
    void Update() override { seen += Input::KeyPressed(Key::Escape); }
};

// Leaves the key down; a test that wants a second press has to release it first.
void PressEscape() {
    Input::Devices().keyboard.Set(Key::Escape, true);
}
} // namespace

TEST_F(ScreensTest, ThePopupBuildsItsNamedTreeAndShowsTheQuestionAsked) {
    EXPECT_FALSE(ConfirmPopup::IsOpen()) << "before the first question";
    ConfirmPopup::Ask(ConfirmPopup::QuitGame, {});
    ConfirmPopup* p = ConfirmPopup::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ConfirmPopup::IsOpen());
    EXPECT_EQ(p->gameObject().Name(), "CONFIRM_POPUP");
    EXPECT_EQ(p->QuestionShown(), "label_q_quit_game");
    GameObject* canvas = GameObject::FindPath("CONFIRM_POPUP/CONFIRM_CANVAS");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetComponent<Canvas>()->sortingOrder, 40);
    EXPECT_NE(GameObject::FindPath("CONFIRM_POPUP/CONFIRM_CANVAS/POPUP/veil"), nullptr);
    EXPECT_EQ(p->YesButton()->gameObject().Name(), "BTN label_yes");
    EXPECT_EQ(p->NoButton()->gameObject().Name(), "BTN label_no");
    // The question picture keeps its first name and shows the words of the question asked.
    GameObject* q = GameObject::FindPath("CONFIRM_POPUP/CONFIRM_CANVAS/POPUP/CENTRE/label_q_quit_match/placeholder");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetComponent<Text>()->text, "CLOSE THE GAME?");
}

TEST_F(ScreensTest, YesHidesFirstSoThatItsCallbackMayAskAgainAndAStrayYesRunsNothing) {
    int quits = 0, resets = 0;
    // The callback asks a second question while the first is being answered. If the popup hid
    // itself after the callback instead of before, it would close this new question at once.
    ConfirmPopup::Ask(ConfirmPopup::QuitMatch, [&] {
        ++quits;
        ConfirmPopup::Ask(ConfirmPopup::ResetSettings, [&] { ++resets; });
    });
    ConfirmPopup::Instance()->YesButton()->InvokeClick();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(ConfirmPopup::IsOpen()) << "the new question stays up";
    EXPECT_EQ(ConfirmPopup::Instance()->QuestionShown(), "label_q_reset_settings");
    ConfirmPopup::Instance()->NoButton()->InvokeClick();
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    // Calls Yes directly on the closed popup. The second callback was dropped by NO, so resets
    // stays 0.
    ConfirmPopup::Instance()->Yes();
    EXPECT_EQ(resets, 0) << "closed: the callback is gone";
}

TEST_F(ScreensTest, ThePopupsVeilSwallowsATapAndItsButtonsAnswerRealTaps) {
    Canvas* menus = UiKit::MakeCanvas("LOBBY_MENUS", 10);
    int plays = 0, yes = 0;
    // The button's canvas has order 10, below the popup's 40, and the tap at its centre hits the
    // veil first.
    UiKit::Button("primary", "label_play", menus->transform(), UiKit::Center, {0, -300}, {516, 124}, [&] { ++plays; });
    ConfirmPopup::Ask(ConfirmPopup::QuitGame, [&] { ++yes; });
    TapAt({0, -300});
    EXPECT_EQ(plays, 0) << "the veil covers the button";
    EXPECT_TRUE(ConfirmPopup::IsOpen());
    TapAt(ConfirmPopup::YesPos);
    EXPECT_EQ(yes, 1);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    TapAt({0, -300});
    EXPECT_EQ(plays, 1);
}

TEST_F(ScreensTest, EscapeClosesThePopupBeforeAnyScreenBehindItSeesTheKey) {
    auto* screen = GameObject::Create("LOBBY")->AddComponent<EscapeWatcher>();
    int yes = 0;
    ConfirmPopup::Ask(ConfirmPopup::QuitGame, [&] { ++yes; });
    Frames(1);
    PressEscape();
    Frames(1);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_EQ(yes, 0) << "Escape answers NO";
    EXPECT_EQ(screen->seen, 0) << "the popup took the press";
    // Without this release and a frame to notice it, setting the key again would be no new press.
    Input::Devices().keyboard.Set(Key::Escape, false);
    Frames(1);
    PressEscape();
    Frames(1);
    EXPECT_EQ(screen->seen, 1) << "with no popup open the screen gets it";
}

TEST_F(ScreensTest, ThePopupIsGoneWithItsSceneAndTheNextQuestionMakesANewOne) {
    Scene& arena = SceneManager::CreateScene("Arena");
    // Arena is made active before the question, so the popup is created in it and goes when it is
    // unloaded.
    SceneManager::SetActiveScene(arena);
    ConfirmPopup::Ask(ConfirmPopup::QuitMatch, {});
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    SceneManager::UnloadScene(arena);
    EXPECT_FALSE(ConfirmPopup::IsOpen()) << "already while the scene goes";
    Frames(1);
    EXPECT_EQ(ConfirmPopup::Instance(), nullptr);
    // The active scene is gone, so Test takes over before a new popup is made.
    SceneManager::SetActiveScene(*SceneManager::GetSceneByName("Test"));
    ConfirmPopup::Ask(ConfirmPopup::QuitGame, {});
    EXPECT_TRUE(ConfirmPopup::IsOpen());
    EXPECT_NE(EventSystem::Current(), nullptr) << "the event system outlives the scene that made it";
}
