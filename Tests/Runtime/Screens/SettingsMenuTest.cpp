// The settings overlay as the game makes it: the real start-up (which creates the menu), the arena
// scene with its camera and player input, the drawn skin, a 1920x1080 display.
#include "Engine/Audio/AudioListener.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Prefs/Prefs.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Slider.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Runtime/Screens/SliderRow.h"
#include "Tests/Content/GameFixture.h"

#include <cmath>

namespace {
using Tab = SettingsMenu::Tab;
using GD = GameSettings::Data;

// Boots the game as a player would, so the menu under test is the one made by the start-up and not
// one built by the test. Tests change rows through LabSlide() and LabPress() or through real
// pointer events, then compare the live settings with the text shown in the row.
class SettingsMenuTest : public GameFixture {
protected:
    // The display size and the input devices are in place before Start(), which creates the menu;
    // the frame after it lets the new objects run once.
    void SetUp() override {
        GameFixture::SetUp();
        Display::Reset();
        Display::SetSize(1920, 1080);
        Input::Install();
        Start();
        Frames(1);
    }
    void TearDown() override {
        SettingsMenu::ResetStatics();
        Display::Reset();
        GameFixture::TearDown();
    }
    // Throws when there is no menu, so a test that lost it fails with a message instead of
    // dereferencing null.
    static SettingsMenu& Menu() {
        SettingsMenu* m = SettingsMenu::Instance();
        if (!m) throw std::runtime_error("no settings menu");
        return *m;
    }
    /// Escape held for one frame, then released.
    static void PressEscape() {
        Input::Devices().keyboard.Set(Key::Escape, true);
        Frames(1);
        // No frame runs after the release, so Time::frameCount still names the frame of the press
        // and can be compared with ClosedFrame().
        Input::Devices().keyboard.Set(Key::Escape, false);
    }
    /// An object under the menu by its path, shown or not.
    static GameObject* Node(std::string_view path) {
        Transform* t = Menu().transform().FindPath(path);
        return t ? &t->gameObject() : nullptr;
    }
    // Reads a field of the live settings through a member pointer, which lets the tables below
    // drive one loop for all sliders.
    static float Stored(float GD::*m) { return GameSettings::D().*m; }
};

// One slider row: the name the menu knows it by, the settings field behind it, its range, and the
// text expected at both ends and at the default. The name and the member pointer must mean the
// same setting, as the test moves the row by the one and reads the result by the other.
struct SliderCase {
    const char* field;
    float GD::*member;
    float min, max;
    const char *atMin, *atMax, *atDefault;
};
// The texts pin down the format of a row as well as its range: camHeight has two decimals,
// camDistance one, fov none, and fractions such as deadzone appear as percent, 0.4 as 40%. The
// counterSteer row shows OFF at 0 in place of 0%.
const SliderCase Sliders[] = {
    {"fov", &GD::fov, 60, 110, "60", "110", "110"},
    {"camDistance", &GD::camDistance, 2.5f, 5.5f, "2.5", "5.5", "3.9"},
    {"camHeight", &GD::camHeight, 0.8f, 2.4f, "0.80", "2.40", "1.45"},
    {"camStiffness", &GD::camStiffness, 0, 1, "0%", "100%", "38%"},
    {"steerSensitivity", &GD::steerSensitivity, 0.5f, 2, "0.5", "2.0", "1.0"},
    {"deadzone", &GD::deadzone, 0, 0.4f, "0%", "40%", "8%"},
    {"responseCurve", &GD::responseCurve, 0, 1, "0%", "100%", "45%"},
    {"steerSmoothing", &GD::steerSmoothing, 0, 1, "0%", "100%", "50%"},
    {"speedSteering", &GD::speedSteering, 0, 1, "0%", "100%", "50%"},
    {"counterSteer", &GD::counterSteer, 0, 1, "OFF", "100%", "OFF"},
    {"controlsSize", &GD::controlsSize, 0.7f, 1.4f, "70%", "140%", "100%"},
    {"controlsOpacity", &GD::controlsOpacity, 0.15f, 1, "15%", "100%", "55%"},
    {"master", &GD::master, 0, 1, "0%", "100%", "100%"},
    {"sfx", &GD::sfx, 0, 1, "0%", "100%", "100%"},
};

// One on/off row, with the state a fresh settings record gives it.
struct ToggleCase {
    const char* field;
    bool GD::*member;
    bool byDefault;
};
const ToggleCase Toggles[] = {
    {"ballCamDefault", &GD::ballCamDefault, true}, {"invertPitch", &GD::invertPitch, false},
    {"autoGas", &GD::autoGas, false},              {"leftHanded", &GD::leftHanded, false},
    {"showTouch", &GD::showTouch, true},           {"vibration", &GD::vibration, true},
};
} // namespace

TEST_F(SettingsMenuTest, StartUpMakesOneHiddenPersistentMenuWithItsPagesAndRows) {
    SettingsMenu* m = SettingsMenu::Instance();
    ASSERT_NE(m, nullptr) << "the start-up hook made it";
    EXPECT_EQ(m->gameObject().Name(), "SETTINGS_MENU");
    EXPECT_FALSE(SettingsMenu::IsOpen());
    // -1 means that the menu has not been closed yet; no frame count can equal it, so no Escape is
    // mistaken for the one that closed it.
    EXPECT_EQ(SettingsMenu::ClosedFrame(), -1);
    EXPECT_EQ(m->Current(), Tab::Controls);
    GameObject* root = Node("SETTINGS_CANVAS/SETTINGS");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->ActiveSelf()) << "built hidden";
    // The counts add up to 22 rows: the 14 sliders and 6 toggles of the tables above, plus
    // targetFps and quality. A new row changes one of these counts and needs a table entry or a
    // check of its own.
    EXPECT_EQ(m->RowCount(Tab::Camera), 5);
    EXPECT_EQ(m->RowCount(Tab::Controls), 13);
    EXPECT_EQ(m->RowCount(Tab::Graphics), 2);
    EXPECT_EQ(m->RowCount(Tab::Audio), 2);
    EXPECT_NE(Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/TAB audio"), nullptr);
    EXPECT_NE(Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/panel_big/PAGE camera/ROW fov"),
              nullptr);
    EXPECT_EQ(m->ValueShown("closeCam"), "") << "a field without a row";

    // Survives a scene load, and a second boot makes no second menu.
    SceneManager::LoadScene(GameFlow::ArenaScene);
    Frames(1);
    // Boot() must find the menu that survived the scene load and keep it; a second one would take
    // a second hold and answer the same Escape.
    SettingsMenu::Boot();
    EXPECT_EQ(SettingsMenu::Instance(), m);
    EXPECT_EQ(SceneManager::FindObjectsOfType<SettingsMenu>(true).size(), 1u);
}

TEST_F(SettingsMenuTest, OpeningHoldsGameTimeUnlessSteppedFromOutsideAndClosingReleasesSavesAndStamps) {
    SettingsMenu::Toggle();
    EXPECT_TRUE(SettingsMenu::IsOpen());
    EXPECT_TRUE(GameTime::HeldBy("settings"));
    // The hold is there as soon as the menu opens; a frame is run before timeScale is read.
    Frames(1);
    EXPECT_EQ(Time::timeScale, 0.0f) << "game time stands still";
    // A slider changes the live settings at once, but the record is written when the menu closes.
    // The key is therefore absent here and present after the back button.
    Menu().LabSlide("fov", 90);
    EXPECT_FALSE(Prefs::HasKey(GameSettings::Key)) << "applied live, not stored yet";
    Menu().BackButton()->InvokeClick();
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_FALSE(GameTime::HeldBy("settings"));
    EXPECT_EQ(SettingsMenu::ClosedFrame(), Time::frameCount);
    EXPECT_TRUE(Prefs::HasKey(GameSettings::Key)) << "closing saved";

    // External is set before the menu opens, since that is when the hold is taken or left out. It
    // is put back at the end because it is static.
    Sim::External = true;
    SettingsMenu::Toggle();
    EXPECT_TRUE(SettingsMenu::IsOpen());
    EXPECT_FALSE(GameTime::HeldBy("settings")) << "an externally stepped world keeps running";
    SettingsMenu::Toggle();
    Sim::External = false;
}

TEST_F(SettingsMenuTest, ItReopensOnTheLastTabAndThePreviewShowsOnlyOnControls) {
    SettingsMenu::Toggle();
    Vector2 pos;
    float size = 0;
    EXPECT_EQ(Menu().Current(), Tab::Controls) << "the first open";
    EXPECT_TRUE(Menu().PreviewShows("btn_jump_normal", pos, size));
    Menu().TabButton(Tab::Audio)->InvokeClick();
    EXPECT_FALSE(Menu().PreviewShows("btn_jump_normal", pos, size));
    GameObject* audio = Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/panel_big/PAGE audio");
    GameObject* camera = Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/panel_big/PAGE camera");
    EXPECT_TRUE(audio->ActiveInHierarchy());
    EXPECT_FALSE(camera->ActiveInHierarchy());
    // Closes and reopens. The tab must survive this, and the preview must stay hidden because the
    // tab is still Audio.
    SettingsMenu::Toggle();
    SettingsMenu::Toggle();
    EXPECT_EQ(Menu().Current(), Tab::Audio);
    EXPECT_TRUE(audio->ActiveInHierarchy());
    EXPECT_FALSE(Menu().PreviewShows("btn_jump_normal", pos, size));
}

TEST_F(SettingsMenuTest, EverySliderRowChangesItsFieldClampsAtItsEndsAndShowsItsValue) {
    SettingsMenu::Toggle();
    int changes = 0;
    GameSettings::Changed.Subscribe([&] { ++changes; });
    // Each move applies live exactly once when the stored value changes, never when it stays.
    const auto slide = [&](const SliderCase& c, float v) {
        const float was = Stored(c.member);
        const int before = changes;
        Menu().LabSlide(c.field, v);
        EXPECT_EQ(changes - before, Stored(c.member) != was ? 1 : 0) << "to " << v;
    };
    for (const SliderCase& c : Sliders) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Menu().ValueShown(c.field), c.atDefault);
        // Overshoots the range by 5 on either side: fov is asked for 55 and must hold 60, then for
        // 115 and must hold 110.
        slide(c, c.min - 5);
        EXPECT_EQ(Stored(c.member), c.min);
        EXPECT_EQ(Menu().ValueShown(c.field), c.atMin);
        slide(c, c.max + 5);
        EXPECT_EQ(Stored(c.member), c.max);
        EXPECT_EQ(Menu().ValueShown(c.field), c.atMax);
        const float mid = 0.5f * (c.min + c.max);
        slide(c, mid);
        // The wide tolerance leaves room for rows that snap to steps, as fov does to whole
        // degrees.
        EXPECT_NEAR(Stored(c.member), mid, 0.5f);
        // Sends the same position again; the stored value stays as it is, so slide() now expects
        // no announcement.
        slide(c, mid);
    }
}

TEST_F(SettingsMenuTest, ToggleAndStepRowsFlipWrapAndShowTheirWords) {
    SettingsMenu::Toggle();
    for (const ToggleCase& c : Toggles) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Menu().ValueShown(c.field), c.byDefault ? "ON" : "OFF");
        // For a toggle the direction of the press does not matter: true moves it away from the
        // default and false flips it back.
        Menu().LabPress(c.field, true);
        EXPECT_EQ(GameSettings::D().*c.member, !c.byDefault);
        EXPECT_EQ(Menu().ValueShown(c.field), c.byDefault ? "OFF" : "ON");
        Menu().LabPress(c.field, false);
        EXPECT_EQ(GameSettings::D().*c.member, c.byDefault);
    }
    // Frame rates wrap both ways, and the engine's target follows at once.
    EXPECT_EQ(Menu().ValueShown("targetFps"), "60 FPS");
    // A step up goes from 60 to 120, the next one wraps to 30, and a step down from 30 wraps back
    // to 120.
    Menu().LabPress("targetFps", true);
    EXPECT_EQ(Menu().ValueShown("targetFps"), "120 FPS");
    EXPECT_EQ(Application::targetFrameRate, 120);
    Menu().LabPress("targetFps", true);
    EXPECT_EQ(Menu().ValueShown("targetFps"), "30 FPS");
    Menu().LabPress("targetFps", false);
    EXPECT_EQ(GameSettings::D().targetFps, 120);
    // Written straight into the record, past the row, so Refresh() is needed before the row shows
    // it.
    GameSettings::D().targetFps = 45;
    Menu().Refresh();
    EXPECT_EQ(Menu().ValueShown("targetFps"), "30 FPS") << "a rate off the list";
    // Quality: an automatic record shows the engine's level; a press switches the engine's level.
    const auto& levels = QualitySettings::Levels();
    ASSERT_GE(levels.size(), 2u);
    const int now = QualitySettings::Current();
    const auto upper = [](std::string s) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    EXPECT_EQ(Menu().ValueShown("quality"), upper(levels[now].name));
    Menu().LabPress("quality", true);
    // Steps past the last level wrap to the first: with three levels, 2 goes to (2 + 1) % 3 = 0.
    const int next = (now + 1) % static_cast<int>(levels.size());
    EXPECT_EQ(GameSettings::D().quality, next);
    EXPECT_EQ(QualitySettings::Current(), next);
    EXPECT_EQ(Menu().ValueShown("quality"), upper(levels[next].name));
    Menu().LabPress("quality", false);
    Menu().LabPress("quality", false);
    // One press up and two down end one level below the start. Adding the size first keeps the
    // remainder from going negative: from level 0 of three, (0 + 3 - 1) % 3 = 2.
    EXPECT_EQ(QualitySettings::Current(), (now + static_cast<int>(levels.size()) - 1) % static_cast<int>(levels.size()));
    // Hooks ignore fields of another kind and unknown ones.
    const GD before = GameSettings::D();
    Menu().LabSlide("showTouch", 0);
    Menu().LabPress("fov", true);
    Menu().LabPress("nope", true);
    EXPECT_EQ(GameSettings::D(), before);
}

TEST_F(SettingsMenuTest, FormatsRoundHalvesToEvenAndCounterSteerShowsTheOffPicture) {
    SettingsMenu::Toggle();
    // The joined values of the controls page at the defaults.
    std::string joined;
    for (const char* f : {"steerSensitivity", "deadzone", "responseCurve", "steerSmoothing", "speedSteering",
                          "counterSteer", "controlsSize", "controlsOpacity"})
        joined += (joined.empty() ? "" : " ") + Menu().ValueShown(f);
    EXPECT_EQ(joined, "1.0 8% 45% 50% 50% OFF 100% 55%");
    // Halves go to the even neighbour: 87.5 becomes 88, while 86.5 becomes 86 and not 87. The
    // rounded number is what gets stored, not just what is shown.
    Menu().LabSlide("fov", 87.5f);
    EXPECT_EQ(GameSettings::D().fov, 88.0f);
    EXPECT_EQ(Menu().ValueShown("fov"), "88");
    Menu().LabSlide("fov", 86.5f);
    EXPECT_EQ(GameSettings::D().fov, 86.0f);
    EXPECT_EQ(Menu().ValueShown("fov"), "86");
    GameObject* row = Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/panel_big/PAGE controls/ROW counterSteer");
    ASSERT_NE(row, nullptr);
    // The row holds a picture for OFF and a digit text side by side and shows one of them. The
    // lookup goes through the Transform, which also finds the hidden one.
    Transform* offAt = row->transform().FindPath("label_set_off");
    Transform* digitsAt = row->transform().FindPath("value");
    ASSERT_TRUE(offAt && digitsAt);
    GameObject* off = &offAt->gameObject();
    GameObject* digits = &digitsAt->gameObject();
    // Just below half a percent counts as off. At 0.005 the row switches to digits, so the limit
    // itself belongs to the "on" side.
    Menu().LabSlide("counterSteer", 0.0049f);
    EXPECT_EQ(Menu().ValueShown("counterSteer"), "OFF");
    EXPECT_TRUE(off->ActiveSelf());
    EXPECT_FALSE(digits->ActiveSelf());
    Menu().LabSlide("counterSteer", 0.005f);
    EXPECT_NE(Menu().ValueShown("counterSteer"), "OFF") << "at the threshold it is on";
    Menu().LabSlide("counterSteer", 0.25f);
    EXPECT_EQ(Menu().ValueShown("counterSteer"), "25%");
    EXPECT_FALSE(off->ActiveSelf());
    EXPECT_TRUE(digits->ActiveSelf());
    EXPECT_EQ(digits->GetComponent<DigitText>()->Value(), "25%");
}

TEST_F(SettingsMenuTest, ChangesReachTheCameraTheStickTheQualityAndTheVolumeAtOnce) {
    SettingsMenu::Toggle();
    CarCamera* chase = SceneManager::FindObjectOfType<CarCamera>();
    ASSERT_NE(chase, nullptr);
    Camera* cam = chase->gameObject().GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    Menu().LabSlide("fov", 70);
    Frames(1);
    // The setting is not the camera's own angle: the camera gets it converted by VerticalFov() for
    // its aspect ratio. The open menu holds game time, so the camera has to follow settings at
    // timeScale 0.
    EXPECT_NEAR(cam->fieldOfView, CarCamera::VerticalFov(70, cam->Aspect()), 1e-4f) << "while paused, too";

    PlayerCarInput* player = SceneManager::FindObjectOfType<PlayerCarInput>();
    ASSERT_NE(player, nullptr);
    // A push of 0.2 lies outside the default dead zone of 0.08 and steers. With the zone at 0.3
    // the same push lies inside it and must give exactly 0, with no frame needed in between.
    Input::Devices().virtualGamepad.leftStick = {0.2f, 0.0f};
    const float steerAtDefault = player->Read().steer;
    EXPECT_GT(steerAtDefault, 0.0f);
    Menu().LabSlide("deadzone", 0.3f);
    EXPECT_EQ(player->Read().steer, 0.0f) << "the stick now sits inside the dead zone";
    Input::Devices().virtualGamepad.leftStick = {};

    Menu().LabSlide("master", 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.25f);
    Menu().LabPress("quality", true);
    EXPECT_EQ(QualitySettings::Current(), GameSettings::D().quality);
}

TEST_F(SettingsMenuTest, OpeningAndRefreshingNeverApplyAnything) {
    int changes = 0;
    GameSettings::Changed.Subscribe([&] { ++changes; });
    // Showing a tab and refreshing write values into the rows. If that set off their change
    // handlers, merely looking at the menu would apply settings.
    SettingsMenu::Toggle();
    Menu().ShowTab(Tab::Camera);
    Menu().Refresh();
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsMenuTest, ResetAsksFirstThenRestoresDefaultsKeepingTheLoadoutAndEveryRowShowsThem) {
    SettingsMenu::Toggle();
    // The car belongs to the loadout and has no row in the menu. A car other than the default
    // makes it visible whether the reset spares it.
    GameSettings::D().carId = Cosmetics::CarIds.back();
    Menu().LabSlide("fov", 70);
    Menu().LabSlide("counterSteer", 0.5f);
    Menu().LabPress("targetFps", true);
    Menu().LabPress("showTouch", true);
    const GD changed = GameSettings::D();
    Menu().ResetButton()->InvokeClick();
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    EXPECT_EQ(ConfirmPopup::Instance()->QuestionShown(), "label_q_reset_settings");
    ConfirmPopup::Instance()->NoButton()->InvokeClick();
    EXPECT_EQ(GameSettings::D(), changed) << "NO keeps everything";

    // Subscribed after the edits above, so the count holds what the reset announces and nothing
    // else. It is unsubscribed again because the handler refers to a local.
    int told = 0;
    const auto sub = GameSettings::Changed.Subscribe([&] { ++told; });
    Menu().ResetButton()->InvokeClick();
    ConfirmPopup::Instance()->YesButton()->InvokeClick();
    GameSettings::Changed.Unsubscribe(sub);
    EXPECT_EQ(told, 1) << "the saved defaults are applied and announced at once";
    // A new record with the car carried over is the full expectation: a field that the reset
    // forgot, or one it should have spared, makes the comparison fail.
    GD expected;
    expected.carId = changed.carId;
    EXPECT_EQ(GameSettings::D(), expected);
    for (const SliderCase& c : Sliders) EXPECT_EQ(Menu().ValueShown(c.field), c.atDefault) << c.field;
    for (const ToggleCase& c : Toggles) EXPECT_EQ(Menu().ValueShown(c.field), c.byDefault ? "ON" : "OFF") << c.field;
    EXPECT_EQ(Menu().ValueShown("targetFps"), "60 FPS");
    EXPECT_TRUE(SettingsMenu::IsOpen());
}

TEST_F(SettingsMenuTest, EscapeClosesAndSavesButNotWhileThePopupIsOpenAndARestartReadsTheValuesBack) {
    SettingsMenu::Toggle();
    Menu().LabSlide("camHeight", 2.0f);
    Menu().LabPress("leftHanded", true);
    Menu().LabSlide("sfx", 0.3f);
    // Raises the question over the menu, so the first Escape goes to the popup and counts as NO;
    // the second one reaches the menu and closes it.
    Menu().ResetButton()->InvokeClick();
    PressEscape();
    EXPECT_FALSE(ConfirmPopup::IsOpen()) << "the popup took that Escape";
    EXPECT_TRUE(SettingsMenu::IsOpen());
    EXPECT_EQ(GameSettings::D().camHeight, 2.0f) << "and nothing was reset";
    PressEscape();
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_EQ(SettingsMenu::ClosedFrame(), Time::frameCount) << "stamped in the frame of the press";
    const GD saved = GameSettings::D();

    // The next run: a fresh store read from disk, the start-up again.
    SceneManager::Shutdown();
    // The order matters: the scene goes first, then the settings in memory, then the preferences
    // are read again. Without these steps the comparison after Start() could be met by values
    // still held in memory.
    GameSettings::Unload();
    Prefs::Reload();
    Start();
    EXPECT_EQ(GameSettings::D(), saved);
    SettingsMenu::Toggle();
    EXPECT_EQ(Menu().ValueShown("camHeight"), "2.00");
    EXPECT_EQ(Menu().ValueShown("leftHanded"), "ON");
    EXPECT_EQ(Menu().ValueShown("sfx"), "30%");
}

TEST_F(SettingsMenuTest, ToggleBeforeBootMakesTheMenuAndOpensIt) {
    // Removes the menu that the start-up made; the frame lets the destruction happen, so that
    // Instance() is null and Toggle() has to create one.
    GameObject::Destroy(&Menu().gameObject());
    Frames(1);
    ASSERT_EQ(SettingsMenu::Instance(), nullptr);
    SettingsMenu::Toggle();
    ASSERT_NE(SettingsMenu::Instance(), nullptr);
    EXPECT_TRUE(SettingsMenu::IsOpen());
    EXPECT_TRUE(Node("SETTINGS_CANVAS/SETTINGS")->ActiveSelf());
}

TEST_F(SettingsMenuTest, ADragOnTheHandleMovesTheValueAlongTheTrack) {
    SettingsMenu::Toggle();
    Menu().ShowTab(Tab::Audio);
    Frames(1);
    GameObject* handle = Node("SETTINGS_CANVAS/SETTINGS/SAFE_AREA/panel_big/PAGE audio/ROW master/SLIDER/handle area/slider_handle");
    ASSERT_NE(handle, nullptr);
    // Pointer events are given in screen coordinates, so the handle's centre is taken from its
    // screen rectangle and not from its anchored position.
    const Vector2 at = handle->GetComponent<RectTransform>()->Placement().ScreenRect().Center();
    // Grab the handle a little off its centre: the offset must not make the value jump.
    const Vector2 grab = at + Vector2{-6.0f, 3.0f};
    Input::QueuePointerEvent({0, PointerPhase::Down, grab});
    Frames(1);
    EXPECT_FLOAT_EQ(GameSettings::D().master, 1.0f) << "a press on the handle moves nothing";
    // The track is 360 units long and the display is 1920x1080, where 90 pixels make 90 units: 1 -
    // 90 / 360 = 0.75. The move is measured from the grab point, so its offset from the centre
    // drops out.
    Input::QueuePointerEvent({0, PointerPhase::Move, grab + Vector2{-90.0f, 0.0f}});
    Frames(1);
    Input::QueuePointerEvent({0, PointerPhase::Up, grab + Vector2{-90.0f, 0.0f}});
    Frames(1);
    EXPECT_NEAR(GameSettings::D().master, 0.75f, 0.01f) << "a quarter of the 360-unit track";
    EXPECT_EQ(Menu().ValueShown("master"), "75%");
}

TEST_F(SettingsMenuTest, ThePreviewPlacesTheControlsBySizeAndSideAndFollowsVisibilityAndOpacity) {
    struct Case {
        float k;
        bool left;
        const char* control;
        Vector2 at;
        float size;
    };
    // Positions scale from a bottom corner of the preview, at (240, -135) from its centre. JUMP
    // sits 62.5 in and 57.5 up at size 1, so at 1.2 it lies at 240 - 75 = 165 and -135 + 69 = -66,
    // with its size grown from 57.5 to 69. Left-handed play flips the sign of x and leaves y and
    // size alone.
    const Case cases[] = {
        {1.0f, false, "btn_jump_normal", {177.5f, -77.5f}, 57.5f},
        {1.0f, false, "stick_base_idle", {-165.0f, -60.0f}, 65.0f},
        {1.0f, true, "btn_jump_normal", {-177.5f, -77.5f}, 57.5f},
        {1.0f, true, "stick_base_idle", {165.0f, -60.0f}, 65.0f},
        {1.2f, false, "btn_jump_normal", {165.0f, -66.0f}, 69.0f},
        {1.4f, false, "btn_jump_normal", {152.5f, -54.5f}, 80.5f},
        {1.4f, true, "btn_cam_normal", {-194.5f, 47.5f}, 38.5f},
        {1.0f, false, "btn_boost_normal", {180.0f, -17.5f}, 42.5f},
        {1.0f, false, "btn_drift_normal", {120.0f, -92.5f}, 37.5f},
        {1.0f, false, "stick_knob_idle", {-165.0f, -60.0f}, 27.5f},
    };
    SettingsMenu::Toggle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " k " + std::to_string(c.k) + (c.left ? " left" : " right"));
        // The side carries over from one case to the next, and a press flips it rather than
        // setting it, so it is pressed only when it differs.
        if (GameSettings::D().leftHanded != c.left) Menu().LabPress("leftHanded", true);
        Menu().LabSlide("controlsSize", c.k);
        Vector2 pos;
        float size = 0;
        ASSERT_TRUE(Menu().PreviewShows(c.control, pos, size));
        EXPECT_NEAR(pos.x, c.at.x, 1e-3f);
        EXPECT_NEAR(pos.y, c.at.y, 1e-3f);
        EXPECT_NEAR(size, c.size, 1e-3f);
    }
    Menu().LabSlide("controlsOpacity", 0.15f);
    EXPECT_FLOAT_EQ(Menu().PreviewAlpha(), 0.15f);
    // showTouch is on by default, so this press turns it off and the preview must stop reporting
    // the controls.
    Menu().LabPress("showTouch", true);
    Vector2 pos;
    float size = 0;
    EXPECT_FALSE(Menu().PreviewShows("btn_jump_normal", pos, size)) << "touch controls off";
    EXPECT_FALSE(Menu().PreviewShows("no_such_control", pos, size));
    EXPECT_EQ(size, 0.0f);
}
