// The kit's pictures drawn by the real GL device: one test screen with and without the drawn skin.
#include "Content/ContentRegistry.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/Slider.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiRenderer.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Screens/UiScreenShot.h"

namespace {
/// A menu of the kind the screens build: header, buttons, cards, digits, a slider row and a bar, with
/// the confirmation popup open over it.
void BuildTestScreen() {
    Canvas* canvas = UiKit::MakeCanvas("LOBBY_MENUS", 10);
    RectTransform* safe = UiKit::SafeArea(canvas->transform());
    UiKit::Header(safe->transform(), "label_select_mode", {233, 51}, {});
    UiKit::Button("round", std::nullopt, safe->transform(), UiKit::TopLeft, {180, -80}, {76, 76}, {});
    // The button is looked up by the object name "BTN round", built from the look name passed one
    // line above. The result is dereferenced without a check, so the button has to exist before
    // the gear is placed on it.
    UiKit::Picture("icon_gear_white", *safe->transform().FindPath("BTN round"), UiKit::Center, {}, {44, 44}, false,
                   std::nullopt);
    const char* labels[] = {"label_1v1_vs_bot", "label_2v2_vs_bots", "label_online", "label_free_play"};
    const char* thumbs[] = {"mode_1v1_thumb", "mode_2v2_thumb", "mode_online_thumb", "mode_freeplay_thumb"};
    for (int i = 0; i < 4; ++i) {
        // The cards' x positions are -630, -210, 210 and 630, so the row is symmetric about the
        // centre. A step of 420 with cards 400 wide leaves a gap of 20.
        UiImage* card = UiKit::Card(safe->transform(), UiKit::Center, {-630.0f + 420.0f * i, 60}, {400, 480}, {});
        UiKit::Picture(thumbs[i], card->transform(), UiKit::Center, {0, 80}, {356, 200}, false, " ");
        UiKit::Picture(labels[i], card->transform(), UiKit::Center, {0, -80}, {250, 52}, false, std::nullopt);
        UiKit::Picture("label_sub_1v1", card->transform(), UiKit::Center, {0, -150}, {370, 22}, false,
                       "3 MIN MATCH / NEXT GOAL WINS IN OVERTIME");
        // Only the first card is selected, so one picture shows both the selected and the plain
        // look.
        UiKit::Select(*card, i == 0);
    }
    UiKit::Button("primary", "label_play", safe->transform(), UiKit::Center, {500, -380}, {516, 124}, {});
    UiKit::Button("secondary", "label_garage", safe->transform(), UiKit::Center, {-500, -380}, {344, 76}, {});
    DigitText::Make("clock", safe->transform(), UiKit::TopCenter, {0, -200}, "big", 58)->Set("12:05");
    DigitText::Make("percent", safe->transform(), UiKit::Center, {0, -300}, "small", 30)->Set("87%");
    UiImage* frame =
        UiKit::Picture("loading_bar_frame", safe->transform(), UiKit::Center, {0, -250}, {900, 54}, true, " ");
    // The fill is a child of the frame, anchored at the middle of its left edge. The pivot set
    // next must match that anchor, or the fill would hang half outside the frame.
    UiImage* fill = UiKit::Picture("loading_bar_fill", frame->transform(), {0, 0.5f}, {}, {900, 54}, false, " ");
    fill->Rect()->pivot = {0, 0.5f};
    // A filled image draws only its fillAmount share, so 0.6 shows 540 of the 900 units.
    fill->type = UiImage::Type::Filled;
    fill->preserveAspect = false;
    fill->fillAmount = 0.6f;
    // Without the skin there is no sprite, so the fill gets a blue tint of its own to stand out
    // from its frame. A skinned sprite keeps its own colours.
    if (!fill->sprite) fill->color = {0.15f, 0.6f, 1.0f, 0.85f};
    ConfirmPopup::Ask(ConfirmPopup::QuitGame, {});
}

/// The share of pixels that the UI changed from the bare background.
double Covered(const Image& img, Color background) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Color p = img.Pixel(x, y);
            // The comparison adds 1 or 0. The channel differences are summed, so 0.02 in each of
            // red, green and blue makes 0.06 and counts as changed, while rounding noise stays
            // below the limit. Alpha is ignored.
            n += std::fabs(p.r - background.r) + std::fabs(p.g - background.g) + std::fabs(p.b - background.b) > 0.05f;
        }
    // The cast comes before the division, which would otherwise be done in integers and give 0 for
    // a partly covered image.
    return static_cast<double>(n) / (img.width * img.height);
}
} // namespace

TEST_F(Screen, TheKitsTestScreenWithAndWithoutTheSkinAtDesktopAndPhoneAspects) {
    Display::Reset();
    // Builds the screen afresh with the skin or without, and draws it at both sizes.
    const auto shoot = [&](bool skin, Image& desktop, Image& phone) {
        // Dropping the old scene first keeps the canvases and popup of the previous call out of
        // this picture.
        SceneManager::Shutdown();
        SceneManager::CreateScene("Test");
        // The skin is taken out by name even for the plain run, because an earlier test may have
        // registered it. The statics are reset after the registry is settled and before the build,
        // so no skin state from the previous look carries over.
        Resources::Unregister(UiSkin::ResourceName);
        if (skin) ContentRegistry::Register();
        UiSkin::ResetStatics();
        BuildTestScreen();
        DrawUiScreen(*window, 1280, 720, desktop);
        // The same built screen is drawn again without a rebuild, so the layout has to adapt from
        // 16:9 to 20:9 by itself.
        DrawUiScreen(*window, 1200, 540, phone);
        const std::string look = skin ? "skin" : "placeholders";
        Save(desktop, ("kit-" + look + "-1280x720.png").c_str());
        Save(phone, ("kit-" + look + "-2400x1080-half.png").c_str());
    };
    Image plain720, plainPhone, skin720, skinPhone;
    shoot(false, plain720, plainPhone);
    shoot(true, skin720, skinPhone);

    const Color bg{0.2f, 0.3f, 0.25f, 1};
    // The popup's veil dims the whole screen; the screen is drawn, not left blank.
    for (const Image* img : {&plain720, &plainPhone, &skin720, &skinPhone}) {
        EXPECT_GT(Covered(*img, bg), 0.95) << "the veil covers everything";
        // Two pixels from the left edge at half height is far from the centred popup, so only the
        // veil over the screen is measured here.
        const Color corner = img->Pixel(2, img->height / 2);
        EXPECT_LT(corner.g, bg.g) << "dimmed";
    }
    const Changes skinned = Compare(plain720, skin720);
    EXPECT_GT(skinned.count, 1280 * 720 / 10) << "the skin changes the look";
    // The popup's panel is centred at both aspects.
    for (const Image* img : {&skin720, &skinPhone}) {
        const Color centre = img->Pixel(img->width / 2, img->height / 2);
        // The offset follows the height, not the width, so it clears the panel at both aspects:
        // 324 pixels at 1280x720 (x = 964) and 243 at 1200x540 (x = 843).
        const Color side = img->Pixel(img->width / 2 + static_cast<int>(img->height * 0.45), img->height / 2);
        EXPECT_GT(centre.b, side.b) << "the panel is lighter than the veiled screen beside it";
    }
    Display::Reset();
}
