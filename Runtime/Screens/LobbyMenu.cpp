/*
 * Builds the lobby's screens in code and runs them. Awake makes the background, menu and cover
 * canvases with a layer for each screen, Start opens the splash or goes straight to the first
 * screen, and Update advances the splash, the arena load and the Escape key. Screen changes go
 * through GoTo, which shows one layer and sets the stage to match. A match start fills the shared
 * loading state in BeginLoading, and RunLoading works through it over the following frames. In the
 * garage, SetTab and SelectItem keep cards, buttons and stage in line with ballsTab, selectedItem
 * and previewOrange.
 */
#include "Runtime/Screens/LobbyMenu.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/AsyncOperation.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Shader.h"
#include "Engine/UI/AspectRatioFitter.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/LobbyBackdrop.h"
#include "Runtime/Screens/LobbyStage.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Runtime/Screens/UiKit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
Handle<LobbyMenu> instance;

constexpr Color BarColour{0.15f, 0.6f, 1.0f, 0.85f};
constexpr Color TabOn{0.1f, 0.55f, 0.75f, 0.7f};
constexpr Color TabOff{0.04f, 0.06f, 0.12f, 0.6f};
constexpr Vector2 TabSize{250.0f, 64.0f};
constexpr float BackgroundAspect = 2400.0f / 1080.0f;
constexpr float CoverAspect = 16.0f / 9.0f;

// The settings overlay is a screen of its own, shared with the pause menu.
bool SettingsOpen() {
    return SettingsMenu::IsOpen();
}
void ToggleSettings() {
    SettingsMenu::Toggle();
}
int SettingsClosedFrame() {
    return SettingsMenu::ClosedFrame();
}

void Show(const Handle<UiImage>& img, bool on) {
    if (UiImage* i = img.Get()) i->gameObject().SetActive(on);
}

void Place(const Handle<UiImage>& img, Vector2 pos, Vector2 size) {
    if (UiImage* i = img.Get()) {
        i->Rect()->anchoredPosition = pos;
        i->Rect()->sizeDelta = size;
    }
}

::Button* ButtonOn(const Handle<UiImage>& img) {
    UiImage* i = img.Get();
    return i ? i->gameObject().GetComponent<::Button>() : nullptr;
}

/// The bar of a splash step: the step count never runs ahead of the clock.
float BootBar(int stepsDone, float elapsed) {
    // The smaller share wins: half the steps done after a tenth of BootSeconds draws 0.1. The cast
    // keeps the first division from rounding down to a whole number.
    return std::min(static_cast<float>(stepsDone) / LobbyMenu::BootSteps, elapsed / LobbyMenu::BootSeconds);
}
} // namespace

// The index is the meaning of a card: 0 is one against one, 1 is two against two, 2 opens the
// online screen and 3 is free play. StartMatch, SelectMode, SelectedMode, FillLoading and
// RunLoading test these numbers, so a new order here has to be carried into them.
const std::array<LobbyMenu::Card, 4> LobbyMenu::Cards = {{
    {"mode_1v1_thumb", "label_1v1_vs_bot", "label_sub_1v1", "3 MIN MATCH / NEXT GOAL WINS IN OVERTIME"},
    {"mode_2v2_thumb", "label_2v2_vs_bots", "label_sub_2v2", "YOU + A BOT MATE VS 2 BOTS"},
    {"mode_online_thumb", "label_online", "label_sub_online", "PLAY PEOPLE / EMPTY PLACES ARE BOTS"},
    {"mode_freeplay_thumb", "label_free_play", "label_sub_free_play", "DRIVE, BOOST AND TRAIN WITH NO CLOCK"},
}};

LobbyMenu* LobbyMenu::Instance() {
    LobbyMenu* m = instance.Get();
    // A lobby on its way out counts as gone, although its handle may still resolve until the
    // destruction is carried out.
    return m && !m->IsDestroying() && !m->gameObject().IsDestroying() ? m : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Creation

void LobbyMenu::Awake() {
    instance = this;
    if (!stage) stage = SceneManager::FindObjectOfType<LobbyStage>(true);
    // A lobby never opens paused or in slow motion.
    GameTime::ReleaseAll();
    GameTime::SetSlow(1.0f);
    // Building the online layer must not eat a status left for the lobby to show.
    std::string kept;
    if (OnlineLastMessage) kept = OnlineLastMessage();
    Build();
    if (OnlineLastMessage) OnlineLastMessage() = kept;
}

void LobbyMenu::OnDestroy() {
    // A newer lobby may already have taken the slot in its Awake, and that one must not be cleared
    // by the old one.
    if (instance.Get() == this) instance.Reset();
}

void LobbyMenu::Build() {
    Canvas* background = UiKit::MakeCanvas("LOBBY_BACKGROUND", BackgroundOrder, &transform());
    back = background;
    // With a stage camera the background is drawn by that camera at BackgroundPlane, so stage
    // objects nearer than the plane appear in front of it. Without one the canvas keeps the mode
    // MakeCanvas gave it.
    if (Camera* cam = stage ? stage->cam.Get() : nullptr) {
        background->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        background->worldCamera = cam;
        background->planeDistance = BackgroundPlane;
    }
    // The flat picture is only needed when the arena cannot be loaded. Otherwise the backdrop
    // component brings in the live arena, and the test for an existing one keeps it from being
    // added twice.
    if (!LobbyBackdrop::Wanted()) {
        UiImage* pic = UiKit::Picture("lobby_background", background->transform(), UiKit::Center, {}, {2400, 1080},
                                      false, " ");
        Envelope(*pic, BackgroundAspect);
    } else if (!gameObject().GetComponent<LobbyBackdrop>()) {
        gameObject().AddComponent<LobbyBackdrop>();
    }

    Canvas* menuCanvas = UiKit::MakeCanvas("LOBBY_MENUS", MenusOrder, &transform());
    menus = menuCanvas;
    Transform& safe = UiKit::SafeArea(menuCanvas->transform())->transform();
    mainLayer = Layer("MAIN", safe);
    playLayer = Layer("PLAY", safe);
    garageLayer = Layer("GARAGE", safe);
    onlineLayer = Layer("ONLINE", safe);
    BuildMain(mainLayer->transform());
    BuildPlay(playLayer->transform());
    BuildGarage(garageLayer->transform());
    // The online screen's contents come from a hook. When it is not set the layer exists but stays
    // empty; when it is, the hook gets Back as its way out.
    if (BuildOnline) BuildOnline(onlineLayer->transform(), [this] { Back(); });

    Canvas* coverCanvas = UiKit::MakeCanvas("LOBBY_COVER", CoverOrder, &transform());
    cover = coverCanvas;
    loadingLayer = Layer("LOADING", coverCanvas->transform());
    bootLayer = Layer("BOOT", coverCanvas->transform());
    BuildLoading(loadingLayer->transform());
    BuildBoot(bootLayer->transform());
    loadingLayer->SetActive(false);
    bootLayer->SetActive(false);
    // Until the first frame decides, the main layer shows (Current starts as Main).
    playLayer->SetActive(false);
    garageLayer->SetActive(false);
    onlineLayer->SetActive(false);
}

GameObject* LobbyMenu::Layer(const std::string& name, Transform& parent) {
    return &UiKit::Fill(UiKit::Rect(name, parent, UiKit::Center, {}, {}))->gameObject();
}

// Covers the whole parent at a fixed width to height ratio, with the excess running over the
// edges. At 16:9 on a parent of 2400 by 1080 the picture becomes 2400 by 1350.
void LobbyMenu::Envelope(UiImage& img, float aspect) {
    UiKit::Fill(img.Rect());
    auto* fitter = img.gameObject().AddComponent<AspectRatioFitter>();
    fitter->mode = AspectRatioFitter::Mode::EnvelopeParent;
    fitter->aspectRatio = aspect;
}

UiImage* LobbyMenu::Bar(Transform& parent, Vector2 pos, DigitText*& percent) {
    UiImage* frame = UiKit::Picture("loading_bar_frame", parent, UiKit::Center, pos, BarSize, true, " ");
    UiImage* fill = UiKit::Picture("loading_bar_fill", frame->transform(), {0.0f, 0.5f}, {}, BarSize, false, " ");
    // The pivot sits on the left edge so that the bar grows to the right when SetBar changes its
    // width.
    fill->Rect()->pivot = {0.0f, 0.5f};
    // With a sprite the fill is revealed by amount, so the art is not squeezed while it grows.
    // Without one there is no art to reveal, and SetBar changes the width of a plain coloured rect
    // instead.
    if (fill->sprite) {
        fill->type = UiImage::Type::Filled;
        fill->fillMethod = UiImage::FillMethod::Horizontal;
        fill->preserveAspect = false;
    } else {
        fill->color = BarColour;
    }
    UiKit::Picture("label_loading", parent, UiKit::Center, {pos.x - 414.0f, pos.y + 51.0f}, {150, 48}, false,
                   std::nullopt);
    percent = DigitText::Make("percent", parent, UiKit::Center, {pos.x + 414.0f, pos.y + 51.0f}, "small", 30);
    return fill;
}

void LobbyMenu::SetBar(UiImage& fill, DigitText* percent, float p) {
    // Values outside 0 to 1 are pulled in first, so neither the bar nor the text can leave 0 to
    // 100. A value of 0.125 gives 12.5 and reads 12%, while 0.375 gives 37.5 and reads 38%.
    p = std::clamp(p, 0.0f, 1.0f);
    if (fill.type == UiImage::Type::Filled)
        fill.fillAmount = p;
    else
        fill.Rect()->sizeDelta = {BarSize.x * p, BarSize.y};
    // nearbyint rounds halves to even, as the percentage should.
    if (percent) percent->Set(std::to_string(static_cast<int>(std::nearbyint(100.0f * p))) + "%");
}

void LobbyMenu::BuildMain(Transform& t) {
    UiKit::Picture("vorbund_small", t, UiKit::TopLeft, {228, -92}, {304, 76}, false, std::nullopt);
    ::Button* gear = UiKit::Button("round", std::nullopt, t, TopRight, {-80, -70}, {76, 76}, [this] { OpenSettings(); });
    gear->gameObject().SetName("BTN GEAR");
    if (UiSkin::Get("icon_gear_white"))
        UiKit::Picture("icon_gear_white", gear->transform(), UiKit::Center, {}, {44, 44}, false, std::nullopt);
    else if (auto* img = gear->gameObject().GetComponent<UiImage>())
        UiKit::SetSprite(*img, "button_round_normal", false, "*");
    garageButton = UiKit::Button("secondary", "label_garage", t, MidLeft, {252, -22}, {344, 76},
                                 [this] { GoTo(Screen::Garage); });
    settingsButton =
        UiKit::Button("secondary", "label_settings", t, MidLeft, {252, -160}, {344, 76}, [this] { OpenSettings(); });
    playButton = UiKit::Button("primary", "label_play", t, MidRight, {-358, -392}, {516, 124},
                               [this] { GoTo(Screen::Play); });
}

void LobbyMenu::BuildPlay(Transform& t) {
    backPlay = UiKit::Header(t, "label_select_mode", {233, 51}, [this] { Back(); });
    // The centres fall at x = -630, -210, 210 and 630, so cards 400 wide stand 20 apart. The click
    // handler copies k, because the loop variable is gone when the tap comes.
    for (int k = 0; k < 4; ++k) {
        const Card& c = Cards[static_cast<size_t>(k)];
        UiImage* card =
            UiKit::Card(t, UiKit::Center, {420.0f * k - 630.0f, -19.0f}, {400, 480}, [this, k] { SelectCard(k); });
        card->gameObject().SetName(std::string("CARD ") + c.label);
        Transform& ct = card->transform();
        UiKit::Picture(c.thumb, ct, UiKit::Center, {0, 72}, {356, 200}, false, std::nullopt);
        UiKit::Picture(c.label, ct, UiKit::Center, {0, -114}, {250, 52}, false, std::nullopt);
        UiKit::Picture(c.sub, ct, UiKit::Center, {0, -166}, {370, 22}, false, std::string(c.words));
        modeCards[static_cast<size_t>(k)] = card;
    }
    startButton =
        UiKit::Button("primary", "label_start", t, MidRight, {-320, -430}, {480, 120}, [this] { StartMatch(); });
}

void LobbyMenu::BuildGarage(Transform& t) {
    backGarage = UiKit::Header(t, "label_garage", {149, 51}, [this] { Back(); });
    UiImage* panelImg = UiKit::Picture("panel_big", t, MidRight, {-366, -40}, {620, 780}, true, " ");
    Transform& panel = panelImg->transform();
    ::Button* b = nullptr;
    tabCars = TabButton(panel, "label_cars", {-149, 350}, [this] { SetTab(false); }, b);
    carsTab = b;
    tabBalls = TabButton(panel, "label_balls", {151, 350}, [this] { SetTab(true); }, b);
    ballsTabButton = b;
    // Three cards at y = 190, -6 and -202, each 172 high with a gap of 24. The car pictures and
    // names are only starters: SetTab replaces them for the tab shown.
    for (int k = 0; k < 3; ++k) {
        const size_t i = static_cast<size_t>(k);
        UiImage* card = UiKit::Card(panel, UiKit::Center, {0.0f, 190.0f - 196.0f * k}, {564, 172},
                                    [this, k] { SelectItem(k); });
        Transform& ct = card->transform();
        itemCards[i] = card;
        itemThumb[i] = UiKit::Picture("garage_car_madar", ct, UiKit::Center, {-170, 0}, {180, 108}, false, " ");
        itemName[i] = UiKit::Picture("label_madar", ct, UiKit::Center, {60, 12}, {200, 44}, false, std::string("MADAR"));
        itemEquipped[i] = UiKit::Picture("label_equipped", ct, UiKit::Center, {60, -28}, {96, 30}, false, std::nullopt);
    }
    equipButton = UiKit::Button("primary", "label_equip", panel, UiKit::Center, {4, -350}, {384, 92}, [this] { Equip(); });
    UiImage* equipped =
        UiKit::Picture("button_primary_disabled", panel, UiKit::Center, {4, -350}, {384, 92}, true, "EQUIPPED");
    UiKit::Picture("label_equipped", equipped->transform(), UiKit::Center, {}, {150, 50}, false, std::nullopt);
    equippedButton = equipped;
    IconButton("icon_arrow_left_white", "<", t, MidLeft, {146, -70}, [this] { Step(-1); });
    // Anchored at the screen's centre, beside the turntable, not at the right edge.
    IconButton("icon_arrow_right_white", ">", t, UiKit::Center, {200, -70}, [this] { Step(+1); });
    toggleBlue = TabButton(t, "label_blue", {-398, -390}, [this] { SetPreviewTeam(false); }, b, {204, 48},
                           UiKit::Center);
    blueButton = b;
    toggleOrange = TabButton(t, "label_orange", {-160, -390}, [this] { SetPreviewTeam(true); }, b, {204, 48},
                             UiKit::Center);
    orangeButton = b;
}

UiImage* LobbyMenu::TabButton(Transform& parent, const std::string& label, Vector2 pos, std::function<void()> click,
                              ::Button*& button, Vector2 size, Vector2 anchor) {
    if (anchor == Vector2{}) anchor = UiKit::Center;
    if (size == Vector2{}) size = TabSize;
    UiImage* tab = UiKit::Picture("tab_normal", parent, anchor, pos, size, true, UiKit::Word(label));
    tab->gameObject().SetName("TAB " + label);
    tab->raycastTarget = true;
    button = tab->gameObject().AddComponent<::Button>();
    button->navigation = false;
    if (click) button->AddListener(std::move(click));
    if (UiSkin::Get(label))
        UiKit::Picture(label, tab->transform(), UiKit::Center, {}, size * 0.6f, false, std::nullopt);
    return tab;
}

::Button* LobbyMenu::IconButton(const std::string& icon, const std::string& placeholder, Transform& parent,
                                Vector2 anchor, Vector2 pos, std::function<void()> click) {
    UiImage* img = UiKit::Picture(icon, parent, anchor, pos, {64, 64}, false, placeholder);
    img->gameObject().SetName("BTN " + icon);
    img->raycastTarget = true;
    ::Button* button = img->gameObject().AddComponent<::Button>();
    button->navigation = false;
    if (click) button->AddListener(std::move(click));
    return button;
}

void LobbyMenu::SetTabLook(UiImage& tab, bool on, const std::string& label) {
    UiKit::SetSprite(tab, on ? "tab_selected" : "tab_normal", true, UiKit::Word(label));
    // Without the selected sprite the two states would look alike, so colour tells them apart.
    if (!UiSkin::Get("tab_selected")) tab.color = on ? TabOn : TabOff;
}

void LobbyMenu::BuildLoading(Transform& t) {
    Envelope(*UiKit::Picture("loading_arena_background", t, UiKit::Center, {}, {1920, 1080}, false, " "), CoverAspect);
    Transform& safe = UiKit::SafeArea(t)->transform();
    auto at = [&](const char* sprite, Vector2 pos, Vector2 size, std::optional<std::string> words = std::nullopt) {
        return Handle<UiImage>(UiKit::Picture(sprite, safe, UiKit::Center, pos, size, false, std::move(words)));
    };
    UiKit::Picture("vorbund_small", safe, UiKit::TopLeft, {228, -92}, {304, 76}, false, std::nullopt);
    look.modeLabel = at("label_1v1_vs_bot", {0, 349}, {360, 64});
    at("label_match_loading", {0, 303}, {240, 40});
    look.vsStrip = at("vs_strip", {0, 23}, {1260, 286}, "VS");
    look.playerThumb = at("garage_car_madar", {-337, 27}, {300, 180});
    look.botThumb = at("garage_car_brisko", {337, 27}, {300, 180});
    look.mateThumb = at("garage_car_nasl", {-337, 27}, {300, 180});
    look.bot2Thumb = at("garage_car_madar", {337, 27}, {300, 180});
    // Mate and second bot start hidden on top of the first pair. FillLoading moves and shows them
    // for two against two.
    Show(look.mateThumb, false);
    Show(look.bot2Thumb, false);
    look.playerLabel = at("label_player_madar", {-396, -185}, {260, 32});
    look.botLabel = at("label_bot_brisko", {418, -185}, {260, 32});
    DigitText* percent = nullptr;
    loadFill = Bar(safe, {0, -321}, percent);
    loadPercent = percent;
}

void LobbyMenu::BuildBoot(Transform& t) {
    Envelope(*UiKit::Picture("boot_background", t, UiKit::Center, {}, {1920, 1080}, false, " "), CoverAspect);
    Transform& safe = UiKit::SafeArea(t)->transform();
    UiKit::Picture("vorbund_big", safe, UiKit::Center, {0, 143}, {880, 220}, false, std::nullopt);
    DigitText* percent = nullptr;
    bootFill = Bar(safe, {0, -217}, percent);
    bootPercent = percent;
}

// ---------------------------------------------------------------------------------------------------
// Navigation

GameObject* LobbyMenu::LayerOf(Screen s) const {
    switch (s) {
    case Screen::Boot: return bootLayer.Get();
    case Screen::Main: return mainLayer.Get();
    case Screen::Play: return playLayer.Get();
    case Screen::Garage: return garageLayer.Get();
    case Screen::Loading: return loadingLayer.Get();
    case Screen::Online: return onlineLayer.Get();
    }
    return nullptr;
}

// Sets current and leaves exactly one layer active, then runs what the entered screen needs. Play
// marks the remembered card again, and the garage starts on the car tab.
void LobbyMenu::GoTo(Screen s) {
    current = s;
    for (Screen each : {Screen::Boot, Screen::Main, Screen::Play, Screen::Garage, Screen::Loading, Screen::Online})
        if (GameObject* layer = LayerOf(each)) layer->SetActive(each == s);
    if (LobbyStage* st = stage.Get()) {
        st->SetView(s == Screen::Garage ? LobbyStage::View::Garage
                    : s == Screen::Main ? LobbyStage::View::Main
                                        : LobbyStage::View::Empty);
        // The main screen returns to the equipped car in blue, so a car or colour only previewed
        // in the garage does not linger.
        if (s == Screen::Main) {
            st->ShowCar(GameSettings::D().carId, false);
            return;
        }
    }
    if (s == Screen::Play) SelectCard(selectedCard);
    if (s == Screen::Garage) {
        // Must come before SetTab, which ends in SelectItem and there draws the toggles and the
        // car from previewOrange.
        previewOrange = false;
        SetTab(false);
    }
}

void LobbyMenu::Back() {
    // Whatever lies on top closes first: the popup, then the settings, and only then does the
    // screen change. One call undoes one layer. The online screen returns to the mode cards, the
    // main screen asks before quitting, and the splash and loading screens do not react.
    if (ConfirmPopup::IsOpen()) {
        ConfirmPopup::Instance()->Close();
        return;
    }
    if (SettingsOpen()) {
        ToggleSettings();
        return;
    }
    switch (current) {
    case Screen::Play:
    case Screen::Garage: GoTo(Screen::Main); break;
    case Screen::Main: ConfirmPopup::Ask(ConfirmPopup::QuitGame, [] { Application::Quit(); }); break;
    case Screen::Online: GoTo(Screen::Play); break;
    case Screen::Boot:
    case Screen::Loading: break;
    }
}

void LobbyMenu::OpenSettings() {
    if (!SettingsOpen()) ToggleSettings();
}

void LobbyMenu::SelectCard(int c) {
    selectedCard = std::clamp(c, 0, 3);
    for (int i = 0; i < 4; ++i)
        if (UiImage* card = modeCards[static_cast<size_t>(i)].Get()) UiKit::Select(*card, i == selectedCard);
}

void LobbyMenu::SelectMode(GameFlow::Mode m) {
    // Only free play has a card of its own here; any other mode lands on card 0. SelectedMode
    // gives OneVsBot for cards 0 to 2, so passing its result back in moves the choice from card 1
    // or 2 to card 0.
    SelectCard(m == GameFlow::Mode::FreePlay ? 3 : 0);
}

GameFlow::Mode LobbyMenu::SelectedMode() const {
    return selectedCard == 3 ? GameFlow::Mode::FreePlay : GameFlow::Mode::OneVsBot;
}

UiImage* LobbyMenu::ModeCard(int k) const {
    // An index outside the row gives null instead of reading past the array; the accessors below
    // follow the same rule.
    return k >= 0 && k < 4 ? modeCards[static_cast<size_t>(k)].Get() : nullptr;
}

::Button* LobbyMenu::ModeCardButton(int k) const {
    return k >= 0 && k < 4 ? ButtonOn(modeCards[static_cast<size_t>(k)]) : nullptr;
}

UiImage* LobbyMenu::ItemCard(int k) const {
    return k >= 0 && k < 3 ? itemCards[static_cast<size_t>(k)].Get() : nullptr;
}

::Button* LobbyMenu::ItemCardButton(int k) const {
    return k >= 0 && k < 3 ? ButtonOn(itemCards[static_cast<size_t>(k)]) : nullptr;
}

UiImage* LobbyMenu::ItemBadge(int k) const {
    return k >= 0 && k < 3 ? itemEquipped[static_cast<size_t>(k)].Get() : nullptr;
}

UiImage* LobbyMenu::ItemThumb(int k) const {
    return k >= 0 && k < 3 ? itemThumb[static_cast<size_t>(k)].Get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Frames: the start of the lobby, the splash, the loading routine and the Escape key

void LobbyMenu::Start() {
    // BootShown is set at the end of RunBoot, so the splash plays once and a later lobby goes
    // straight on.
    if (!GameFlow::BootShown)
        StartBoot();
    else
        FinishStart();
}

void LobbyMenu::FinishStart() {
    // A message kept through Awake takes the player to the online screen instead of the main one.
    // ShowOnlinePending runs after GoTo, when that layer is already active.
    const bool pending = OnlineLastMessage && !OnlineLastMessage().empty();
    if (!pending) {
        GoTo(Screen::Main);
        return;
    }
    GoTo(Screen::Online);
    if (ShowOnlinePending) ShowOnlinePending();
}

void LobbyMenu::Update() {
    // Unscaled time keeps the splash and loading clocks independent of the game's time scale.
    const float now = Time::unscaledTime;
    if (boot.active) RunBoot(now);
    if (loading.active) RunLoading(now);
    Escape();
}

void LobbyMenu::Escape() {
    if (!Input::KeyPressed(Key::Escape)) return;
    if (current == Screen::Boot || current == Screen::Loading) return;
    // The press that just closed the settings overlay is not a second step back.
    if (SettingsClosedFrame() == Time::frameCount) return;
    Back();
}

void LobbyMenu::StartBoot() {
    boot = {};
    boot.active = true;
    GoTo(Screen::Boot);
    bootProgress = 0.0f;
    if (UiImage* fill = bootFill.Get()) SetBar(*fill, bootPercent.Get(), 0.0f);
    // Holds the first loads back for two frames, which gives the empty bar a chance to be drawn
    // before they can stall the frame. Step -1 tells RunBoot that its clock has not started.
    boot.resumeFrame = Time::frameCount + 2;
    boot.step = -1;
}

void LobbyMenu::RunBoot(float now) {
    if (Time::frameCount < boot.resumeFrame) return;
    if (boot.step < 0) {
        boot.t0 = now;
        boot.step = 0;
    }
    // Four phases follow one another, one branch a frame: the warm-up steps, waiting for
    // BootSeconds, setting the hold time, and finishing once it has passed. The full bar set here
    // is what the hold shows. If the steps alone outlast BootSeconds, the waiting phase is
    // skipped.
    float bar = 1.0f;
    if (boot.step < BootSteps) {
        // The warm-up: the first loads of the run, one per frame while the bar moves.
        switch (boot.step) {
        case 0: UiSkin::Instance(); break;
        case 1: Cosmetics::Get(); break;
        case 2: GameSettings::D(); break;
        case 3: Shader::Find("Lit"); break;
        }
        ++boot.step;
        bar = BootBar(boot.step, now - boot.t0);
    } else if (now - boot.t0 < BootSeconds) {
        bar = (now - boot.t0) / BootSeconds;
    } else if (boot.holdUntil < 0.0f) {
        boot.holdUntil = now + BootHold;
    } else if (now >= boot.holdUntil) {
        boot.active = false;
        GameFlow::BootShown = true;
        FinishStart();
        return;
    }
    bootProgress = bar;
    if (UiImage* fill = bootFill.Get()) SetBar(*fill, bootPercent.Get(), bar);
}

void LobbyMenu::StartMatch() {
    // The online card starts no load itself; it only opens the screen where that is arranged. Of
    // the others, card 1 asks for teams of two, cards 0 and 3 for teams of one.
    if (selectedCard == 2) {
        GoTo(Screen::Online);
        return;
    }
    BeginLoading(selectedCard == 1 ? 2 : 1, false, false);
}

void LobbyMenu::StartOnline(int teamSize, bool host, const std::string&, bool quick) {
    BeginLoading(teamSize, host, quick);
}

void LobbyMenu::BeginLoading(int teamSize, bool onlineHost, bool quick) {
    // Two taps in one frame, or one in the frame before the load starts, must not load twice.
    if (loading.active) return;
    // A fresh state also drops the old operation, because RunLoading takes a null op as a sign
    // that the load has not been asked for. Texts and pictures are filled in before GoTo shows the
    // layer.
    loading = {};
    loading.active = true;
    loading.teamSize = teamSize;
    loading.onlineHost = onlineHost;
    loading.quick = quick;
    FillLoading(teamSize, onlineHost);
    GoTo(Screen::Loading);
    loadProgress = 0.0f;
    if (UiImage* fill = loadFill.Get()) SetBar(*fill, loadPercent.Get(), 0.0f);
    // RunLoading does nothing for the rest of this frame, so the loading screen can be drawn
    // before the load is asked for.
    loading.resumeFrame = Time::frameCount + 1;
}

void LobbyMenu::ShowThumb(UiImage& img, const std::string& id, bool blue) {
    const std::string sprite = "car_" + id + (blue ? "_blue" : "_orange") + "|garage_car_" + id;
    UiKit::SetSprite(img, sprite, false, UiKit::Upper(id));
}

void LobbyMenu::FillLoading(int teamSize, bool onlineHost) {
    const std::string player = GameSettings::D().carId;
    const std::string bot = Cosmetics::BotCarFor(player);
    // Free play is read from the card, not from the team size, which is 1 for it and for one
    // against one alike. It also rules out the two-a-side layout.
    const bool solo = selectedCard == 3;
    const bool two = !solo && teamSize == 2;
    if (UiImage* label = look.modeLabel.Get())
        UiKit::SetSprite(*label,
                         solo         ? "label_free_play"
                         : onlineHost ? "label_online"
                         : two        ? "label_2v2_vs_bots"
                                      : "label_1v1_vs_bot",
                         false, std::nullopt);
    if (UiImage* i = look.playerThumb.Get()) ShowThumb(*i, player, true);
    if (UiImage* i = look.botThumb.Get()) ShowThumb(*i, bot, false);
    // The optional pictures are set on or off afresh here, because a failed load leaves the screen
    // as the previous attempt filled it.
    Show(look.vsStrip, !solo);
    Show(look.botThumb, !solo);
    Show(look.botLabel, !solo);
    Show(look.mateThumb, two);
    Show(look.bot2Thumb, two);
    if (two) {
        if (UiImage* i = look.mateThumb.Get()) ShowThumb(*i, MatchManager::LoadoutCar(2, player), true);
        if (UiImage* i = look.bot2Thumb.Get()) ShowThumb(*i, MatchManager::LoadoutCar(3, player), false);
        if (UiImage* i = look.playerLabel.Get()) UiKit::SetSprite(*i, "label_you", false, std::string("YOU"));
        if (UiImage* i = look.botLabel.Get()) UiKit::SetSprite(*i, "label_orange", false, std::string("ORANGE"));
    } else {
        if (UiImage* i = look.playerLabel.Get())
            UiKit::SetSprite(*i, "label_player_" + player, false, "PLAYER / " + UiKit::Upper(player));
        if (UiImage* i = look.botLabel.Get())
            UiKit::SetSprite(*i, "label_bot_" + bot, false, "BOT / " + UiKit::Upper(bot));
    }
    // With two a side the small pictures overlap: centres at -445 and -240 are 205 apart and each
    // is 230 wide, an overlap of 25. One against one uses the big size at -337 and 337, and free
    // play puts the lone car at 0.
    const Vector2 big{300, 180}, small{230, 138};
    Place(look.playerThumb, {solo ? 0.0f : two ? -445.0f : -337.0f, two ? 40.0f : 27.0f}, two ? small : big);
    Place(look.botThumb, two ? Vector2{240, 40} : Vector2{337, 27}, two ? small : big);
    Place(look.mateThumb, {-240, 10}, small);
    Place(look.bot2Thumb, {445, 10}, small);
    Place(look.playerLabel, {solo ? 0.0f : -396.0f, -185.0f}, {260, 32});
}

void LobbyMenu::RunLoading(float now) {
    if (Time::frameCount < loading.resumeFrame) return;
    // No operation yet means this is the first working frame. The clock starts here, and a host is
    // set up before the arena is asked for.
    if (!loading.op) {
        loading.t0 = now;
        if (loading.onlineHost && HostOnlineInArena) HostOnlineInArena(loading.quick);
        loading.op = selectedCard == 3 ? GameFlow::LoadArena(GameFlow::Mode::FreePlay, 1)
                                       : GameFlow::LoadArena(GameFlow::Mode::OneVsBot, loading.teamSize);
        // Holds the finished scene back, so that the switch waits for the minimum showing time as
        // well as for the load.
        loading.op->allowSceneActivation = false;
    }
    if (loading.op->Failed()) {
        // Without an arena the loading screen would wait for ever: say so and go back to the cards.
        Log::Warning("LOBBY the arena could not be loaded; back to the mode cards");
        loading = {};
        loadProgress = 0.0f;
        GoTo(Screen::Play);
        return;
    }
    const float p = loading.op->Progress();
    const float elapsed = now - loading.t0;
    // Both must hold: a fast load still shows the screen for LoadingSeconds, a slow one waits for
    // LoadReady. The state stays active afterwards, so BeginLoading turns away further taps until
    // the arena replaces the lobby.
    if (p >= LoadReady && elapsed >= LoadingSeconds) {
        loadProgress = 1.0f;
        if (UiImage* fill = loadFill.Get()) SetBar(*fill, loadPercent.Get(), 1.0f);
        loading.op->allowSceneActivation = true;
        return;
    }
    // The slower of the two leads: a load that is ready at half of LoadingSeconds shows 0.5. One
    // of the shares is below 1 whenever this line runs, so loadProgress reaches 1 only in the
    // branch above.
    loadProgress = std::min(p / LoadReady, elapsed / LoadingSeconds);
    if (UiImage* fill = loadFill.Get()) SetBar(*fill, loadPercent.Get(), loadProgress);
}

// ---------------------------------------------------------------------------------------------------
// Garage

const std::vector<std::string>& LobbyMenu::Ids() const {
    return ballsTab ? Cosmetics::BallIds : Cosmetics::CarIds;
}

const std::string& LobbyMenu::Equipped() const {
    return ballsTab ? GameSettings::D().ballId : GameSettings::D().carId;
}

void LobbyMenu::SetTab(bool balls) {
    // Comes first, because Ids and Equipped read it.
    ballsTab = balls;
    if (UiImage* t = tabCars.Get()) SetTabLook(*t, !balls, "label_cars");
    if (UiImage* t = tabBalls.Get()) SetTabLook(*t, balls, "label_balls");
    Show(toggleBlue, !balls);
    Show(toggleOrange, !balls);
    const std::vector<std::string>& ids = Ids();
    // Cards beyond the end of the list are hidden and otherwise left as they are. Ids past the
    // last card get no card, though Step can still reach them.
    for (size_t k = 0; k < itemCards.size(); ++k) {
        Show(itemCards[k], k < ids.size());
        if (k >= ids.size()) continue;
        const std::string& id = ids[k];
        if (UiImage* thumb = itemThumb[k].Get())
            UiKit::SetSprite(*thumb,
                             !balls             ? "garage_car_" + id
                             : id == "ball02" ? std::string("garage_ball_silver")
                                              : std::string("garage_ball_classic"),
                             false, " ");
        if (UiImage* name = itemName[k].Get()) {
            if (!balls)
                UiKit::SetSprite(*name, "label_" + id, false, UiKit::Upper(id));
            else if (id == "ball02")
                UiKit::SetSprite(*name, "label_ball_02", false, std::string("BALL 02"));
            else
                UiKit::SetSprite(*name, "label_ball_01", false, std::string("BALL 01"));
        }
    }
    // The tab opens on the equipped item. An id that is not in the list opens on the first.
    const auto it = std::find(ids.begin(), ids.end(), Equipped());
    SelectItem(it == ids.end() ? 0 : static_cast<int>(it - ids.begin()));
}

// Redraws everything that depends on the choice: frames, badges, the equip button or its equipped
// twin, the team toggles and the stage. SetTab, Step, SetPreviewTeam and Equip all end here. The
// list must hold at least one id, as one is read from it after the clamp.
void LobbyMenu::SelectItem(int i) {
    const std::vector<std::string>& ids = Ids();
    selectedItem = std::clamp(i, 0, static_cast<int>(ids.size()) - 1);
    const std::string& equipped = Equipped();
    for (size_t k = 0; k < ids.size() && k < itemCards.size(); ++k) {
        if (UiImage* card = itemCards[k].Get()) UiKit::Select(*card, static_cast<int>(k) == selectedItem);
        Show(itemEquipped[k], ids[k] == equipped);
    }
    const std::string& selected = ids[static_cast<size_t>(selectedItem)];
    const bool isEquipped = selected == equipped;
    if (::Button* b = equipButton.Get()) b->gameObject().SetActive(!isEquipped);
    Show(equippedButton, isEquipped);
    if (UiImage* t = toggleBlue.Get()) SetTabLook(*t, !previewOrange, "label_blue");
    if (UiImage* t = toggleOrange.Get()) SetTabLook(*t, previewOrange, "label_orange");
    if (LobbyStage* st = stage.Get()) {
        if (ballsTab)
            st->ShowBall(selected);
        else
            st->ShowCar(selected, previewOrange);
    }
}

void LobbyMenu::Step(int d) {
    const int n = static_cast<int>(Ids().size());
    // The second modulo is for steps below zero, where % keeps the sign: with 3 items, stepping
    // back from 0 gives -1, then 2. Stepping on from 2 gives 3, then 0.
    SelectItem(((selectedItem + d) % n + n) % n);
}

void LobbyMenu::SetPreviewTeam(bool orange) {
    previewOrange = orange;
    SelectItem(selectedItem);
}

void LobbyMenu::Equip() {
    const std::string id = Ids()[static_cast<size_t>(selectedItem)];
    (ballsTab ? GameSettings::D().ballId : GameSettings::D().carId) = id;
    GameSettings::Save();
    Log::Infof("GARAGE equipped {} {}", ballsTab ? "ball" : "car", id);
    // The settings now name this item, so selecting it again moves the badge and swaps the equip
    // button for the equipped one.
    SelectItem(selectedItem);
}
