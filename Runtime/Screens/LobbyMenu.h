#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Screens/LobbyStage.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AsyncOperation;
class Button;
class Canvas;
class DigitText;
class GameObject;
class Transform;
class UiImage;

/// The game's front end in the "Lobby" scene: the boot splash (once per run), the main screen, the mode
/// cards, the garage, the online layer and the match loading screen, all built in code with the kit. It
/// keeps one layer shown, steps back on Escape, and starts a match: it loads the arena with its
/// activation held and lets it in once the load is ready and the loading screen has stood for 0.8 s.
/// Menu timing runs on unscaled time.
class LobbyMenu : public Component {
public:
    enum class Screen : int { Boot = 0, Main = 1, Play = 2, Garage = 3, Loading = 4, Online = 5 };

    static constexpr Vector2 MidLeft{0.0f, 0.5f};
    static constexpr Vector2 MidRight{1.0f, 0.5f};
    static constexpr Vector2 TopRight{1.0f, 1.0f};
    static constexpr int BackgroundOrder = 0, MenusOrder = 10, CoverOrder = 50;
    /// the background canvas stands this far in front of the stage camera (m)
    static constexpr float BackgroundPlane = 30.0f;
    /// the splash shows at least BootSeconds plus BootHold (s)
    static constexpr float BootSeconds = 1.2f;
    static constexpr float BootHold = 0.15f;
    static constexpr int BootSteps = 4;
    /// the loading screen stands at least this long (s)
    static constexpr float LoadingSeconds = 0.8f;
    /// a held load reports this progress once it is ready to activate
    static constexpr float LoadReady = 0.9f;
    static constexpr Vector2 BarSize{900.0f, 54.0f};

    /// A Play card: its pictures and the words shown where the skin lacks its sub line.
    struct Card {
        const char* thumb;
        const char* label;
        const char* sub;
        const char* words;
    };
    static const std::array<Card, 4> Cards;

    // Online play lives in a higher layer; its screen sets these at start-up. Until then the ONLINE
    // layer stays empty and the online card only shows it.
    /// Fills the online layer; back is the layer's way back.
    static inline std::function<void(Transform& layer, std::function<void()> back)> BuildOnline;
    /// The status key left for the lobby to show once ("" for none).
    static inline std::function<std::string&()> OnlineLastMessage;
    /// Shows the pending status on the online layer.
    static inline std::function<void()> ShowOnlinePending;
    /// Asks the arena about to load to host the room once its match stands.
    static inline std::function<void(bool quick)> HostOnlineInArena;

    /// The lobby of the loaded lobby scene; nullptr when none.
    static LobbyMenu* Instance();

    // Navigation and match start
    void GoTo(Screen s);
    void Back();
    void OpenSettings();
    void SelectCard(int c);
    /// Free play picks the last card (index 3), any other mode the first.
    void SelectMode(GameFlow::Mode m);
    void StartMatch();
    void StartOnline(int teamSize, bool host, const std::string& id, bool quick);

    // Garage
    void SetTab(bool balls);
    void SelectItem(int i);
    void Step(int d);
    void SetPreviewTeam(bool orange);
    void Equip();
    /// The ids of the tab shown and the equipped one of them.
    const std::vector<std::string>& Ids() const;
    const std::string& Equipped() const;

    // Probes
    Screen Current() const { return current; }
    int SelectedCard() const { return selectedCard; }
    /// GameFlow's mode for the selected card.
    GameFlow::Mode SelectedMode() const;
    bool BallsTab() const { return ballsTab; }
    int SelectedItem() const { return selectedItem; }
    bool PreviewOrange() const { return previewOrange; }
    float LoadProgress() const { return loadProgress; }
    /// Splash bar shown, 0..1.
    float BootProgress() const { return bootProgress; }
    LobbyStage* Stage() const { return stage.Get(); }
    void SetStage(LobbyStage* s) { stage = s; }

    // The public buttons (the lobby flow test presses them)
    ::Button* PlayButton() const { return playButton.Get(); }
    ::Button* GarageButton() const { return garageButton.Get(); }
    ::Button* SettingsButton() const { return settingsButton.Get(); }
    ::Button* StartButton() const { return startButton.Get(); }
    ::Button* BackPlay() const { return backPlay.Get(); }
    ::Button* EquipButton() const { return equipButton.Get(); }
    ::Button* BackGarage() const { return backGarage.Get(); }
    ::Button* CarsTab() const { return carsTab.Get(); }
    ::Button* BallsTabButton() const { return ballsTabButton.Get(); }
    ::Button* OrangeButton() const { return orangeButton.Get(); }
    ::Button* BlueButton() const { return blueButton.Get(); }
    UiImage* ModeCard(int k) const;
    ::Button* ModeCardButton(int k) const;
    UiImage* ItemCard(int k) const;
    ::Button* ItemCardButton(int k) const;
    /// Pictures others read: the garage's badge, the EQUIPPED stand-in, the loading screen's parts.
    UiImage* ItemBadge(int k) const;
    UiImage* ItemThumb(int k) const;
    UiImage* EquippedPicture() const { return equippedButton.Get(); }
    UiImage* TabCarsPicture() const { return tabCars.Get(); }
    UiImage* ToggleBluePicture() const { return toggleBlue.Get(); }
    UiImage* ToggleOrangePicture() const { return toggleOrange.Get(); }
    struct LoadingLook {
        Handle<UiImage> playerThumb, botThumb, mateThumb, bot2Thumb, playerLabel, botLabel, modeLabel, vsStrip;
    };
    const LoadingLook& Loading() const { return look; }
    GameObject* LayerOf(Screen s) const;

    // Builders the screens share
    /// A layer stretched over its parent.
    static GameObject* Layer(const std::string& name, Transform& parent);
    /// Stretches the picture over its parent, cropped to cover it at that aspect.
    static void Envelope(UiImage& img, float aspect);
    /// The loading bar (frame, fill growing from the left, the loading label, a percentage); the fill.
    static UiImage* Bar(Transform& parent, Vector2 pos, DigitText*& percent);
    static void SetBar(UiImage& fill, DigitText* percent, float p);
    static UiImage* TabButton(Transform& parent, const std::string& label, Vector2 pos, std::function<void()> click,
                              ::Button*& button, Vector2 size = {}, Vector2 anchor = {});
    static ::Button* IconButton(const std::string& icon, const std::string& placeholder, Transform& parent,
                                Vector2 anchor, Vector2 pos, std::function<void()> click);
    static void SetTabLook(UiImage& tab, bool on, const std::string& label);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void BuildMain(Transform& t);
    void BuildPlay(Transform& t);
    void BuildGarage(Transform& t);
    void BuildLoading(Transform& t);
    void BuildBoot(Transform& t);
    void Escape();
    void FinishStart();
    void StartBoot();
    void RunBoot(float now);
    void BeginLoading(int teamSize, bool onlineHost, bool quick);
    void FillLoading(int teamSize, bool onlineHost);
    void RunLoading(float now);
    void ShowThumb(UiImage& img, const std::string& id, bool blue);

    Screen current = Screen::Main;
    int selectedCard = 0;
    bool ballsTab = false;
    int selectedItem = 0;
    bool previewOrange = false;
    float loadProgress = 0.0f;
    float bootProgress = 0.0f;

    Handle<LobbyStage> stage;
    Handle<Canvas> back, menus, cover;
    Handle<GameObject> mainLayer, playLayer, garageLayer, loadingLayer, bootLayer, onlineLayer;
    Handle<::Button> playButton, garageButton, settingsButton, startButton, backPlay;
    Handle<::Button> equipButton, backGarage, carsTab, ballsTabButton, orangeButton, blueButton;
    std::array<Handle<UiImage>, 4> modeCards;
    std::array<Handle<UiImage>, 3> itemCards, itemThumb, itemName, itemEquipped;
    Handle<UiImage> tabCars, tabBalls, toggleBlue, toggleOrange, equippedButton;
    Handle<UiImage> loadFill, bootFill;
    Handle<DigitText> loadPercent, bootPercent;
    LoadingLook look;

    /// The boot splash as a routine over frames.
    struct BootRun {
        bool active = false;
        int resumeFrame = 0;
        int step = 0;
        float t0 = 0.0f;
        /// set once the bar is full: the end of the short hold
        float holdUntil = -1.0f;
    } boot;
    /// The match load as a routine over frames; one at a time (two taps in a frame start one load).
    struct LoadRun {
        bool active = false;
        int resumeFrame = 0;
        int teamSize = 1;
        bool onlineHost = false;
        bool quick = false;
        float t0 = 0.0f;
        std::shared_ptr<AsyncOperation> op;
    } loading;
};
