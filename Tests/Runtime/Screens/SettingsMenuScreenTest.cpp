// The settings overlay drawn by the real GL device with the drawn skin: the camera tab, and the controls
// tab's preview before and after the touch settings change.
#include "Content/ContentRegistry.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiRenderer.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Screens/UiScreenShot.h"

namespace {
/// Fresh settings in a folder of the test's own, the drawn skin; all put back afterwards.
struct Fresh {
    TempDataDir data;
    Fresh() {
        GameSettings::Unload();
        GameTime::ResetStatics();
        SettingsMenu::ResetStatics();
        Display::Reset();
        SceneManager::CreateScene("Test");
        Resources::Unregister(UiSkin::ResourceName);
        ContentRegistry::Register();
        UiSkin::ResetStatics();
    }
    ~Fresh() {
        SceneManager::Shutdown();
        SettingsMenu::ResetStatics();
        GameTime::ResetStatics();
        GameSettings::Unload();
        Resources::Unregister(UiSkin::ResourceName);
        UiSkin::ResetStatics();
        Display::Reset();
    }
};
} // namespace

TEST_F(Screen, TheSettingsCameraTabAndTheControlsPreviewFollowingTheTouchSettings) {
    Fresh fresh;
    SettingsMenu::Toggle();
    SettingsMenu* menu = SettingsMenu::Instance();
    ASSERT_NE(menu, nullptr);
    menu->ShowTab(SettingsMenu::Tab::Camera);
    Image camera, controls, moved;
    DrawUiScreen(*window, 1280, 720, camera);
    Save(camera, "settings-camera-1280x720.png");
    menu->ShowTab(SettingsMenu::Tab::Controls);
    DrawUiScreen(*window, 1280, 720, controls);
    Save(controls, "settings-controls-1280x720.png");
    menu->LabPress("leftHanded", true);
    menu->LabSlide("controlsSize", 1.4f);
    DrawUiScreen(*window, 1280, 720, moved);
    Save(moved, "settings-controls-left-140-1280x720.png");

    // The camera page and the controls page differ (other rows, the preview panel on the right).
    const Changes tabs = Compare(camera, controls);
    EXPECT_GT(tabs.count, 1280 * 720 / 50);
    // Mirroring and enlarging the controls moves the preview's pictures (and two rows' values): the
    // change is small and lies mostly on the right.
    const Changes preview = Compare(controls, moved);
    EXPECT_GT(preview.count, 200);
    EXPECT_GT(preview.centreX, 1280 * 0.7) << "the preview sits on the right";
    EXPECT_LT(preview.count, 1280 * 720 / 10) << "the rest stays";
    // The two short pages draw too.
    Image graphics, audio;
    menu->ShowTab(SettingsMenu::Tab::Graphics);
    DrawUiScreen(*window, 1280, 720, graphics);
    Save(graphics, "settings-graphics-1280x720.png");
    menu->ShowTab(SettingsMenu::Tab::Audio);
    DrawUiScreen(*window, 1280, 720, audio);
    Save(audio, "settings-audio-1280x720.png");
    EXPECT_GT(Compare(graphics, audio).count, 1000);
    SettingsMenu::Toggle();
}
