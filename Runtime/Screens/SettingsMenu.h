#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Button;
class CanvasGroup;
class GameObject;
class RectTransform;
class Transform;
class UiImage;

/// The one settings overlay, shared by the lobby and the paused match: object "SETTINGS_MENU", kept
/// across scene loads, built hidden. Rows edit GameSettings::D and apply at once; closing saves. While
/// open, game time is held unless the world is stepped from outside.
class SettingsMenu : public Component {
public:
    enum class Tab : int { Camera = 0, Controls = 1, Graphics = 2, Audio = 3 };
    static constexpr int TabCount = 4;

    class Row;
    class SliderRow;
    class ToggleRow;
    class StepRow;

    struct Page {
        Handle<GameObject> root;
        std::vector<std::unique_ptr<Row>> rows;
    };

    static constexpr int CanvasOrder = 35;
    static constexpr const char* HoldName = "settings";
    static constexpr std::array<const char*, TabCount> TabWords{"camera", "controls", "graphics", "audio"};
    static constexpr std::array<float, TabCount> TabX{235.0f, 545.0f, 859.0f, 1175.0f};
    static constexpr float TabY = -176.0f;
    static constexpr Vector2 TabSize{270.0f, 64.0f};
    static constexpr Vector2 PanelPos{640.0f, -611.0f};
    static constexpr Vector2 PanelSize{1136.0f, 754.0f};
    static constexpr Vector2 ResetPos{1622.0f, -972.0f};
    static constexpr Vector2 ResetSize{396.0f, 96.0f};
    static constexpr Vector2 PreviewPos{1620.0f, -558.0f};
    static constexpr Vector2 PreviewSize{520.0f, 384.0f};
    static constexpr Vector2 ScreenSize{480.0f, 270.0f};
    static constexpr float LabelX = 48.0f, LabelH = 22.0f, TrackX = 868.0f, TrackW = 360.0f, ValueX = 1100.0f,
                           ToggleX = 1048.0f;
    /// Miniature width over the reference width: one miniature unit is four reference units.
    static constexpr float PreviewScale = 480.0f / 1920.0f;
    /// The six touch controls the preview draws, in build order.
    static constexpr std::array<const char*, 6> PreviewControls{"stick_base_idle",  "stick_knob_idle",
                                                                "btn_jump_normal",  "btn_boost_normal",
                                                                "btn_drift_normal", "btn_cam_normal"};

    static bool IsOpen() { return isOpen; }
    /// Frame number of the latest close (-1 until one), so screens below skip that frame's Escape.
    static int ClosedFrame() { return closedFrame; }
    /// The live menu, or nullptr.
    static SettingsMenu* Instance();
    /// Start-up hook after the first scene: makes the persistent menu when none is live.
    static void Boot();
    /// Opens when closed, closes (and saves) when open; makes the menu first when none is live.
    static void Toggle();
    /// Forgets the open state and the last close (start-up, tests).
    static void ResetStatics();

    Tab Current() const { return current; }
    ::Button* BackButton() const { return backButton.Get(); }
    ::Button* ResetButton() const { return resetButton.Get(); }
    ::Button* TabButton(Tab t) const { return tabButtons[static_cast<int>(t)].Get(); }

    void ShowTab(Tab t);
    /// Every row re-reads the record, then the preview redraws.
    void Refresh();
    /// The RESET TO DEFAULTS click: asks, and on yes resets the record and redraws.
    void AskReset();
    int RowCount(Tab t) const;
    /// The text the row of that field shows; "" for a field without a row.
    std::string ValueShown(const std::string& field) const;
    /// Moves that field's slider to v through the slider, so the normal change path runs.
    void LabSlide(const std::string& field, float v);
    /// Presses the button of a toggle, or one arrow of a stepper (right when asked, else left).
    void LabPress(const std::string& field, bool right);
    /// The anchored position and width of a preview control; true only while the controls group shows.
    bool PreviewShows(const std::string& sprite, Vector2& pos, float& size) const;
    float PreviewAlpha() const;
    /// Redraws the preview from the record.
    void RefreshPreview();
    /// Where the preview puts a control on the miniature (centre-relative) for a button size and side.
    static void PreviewPlace(const std::string& sprite, float k, bool leftHanded, Vector2& at, float& size);

    /// The rows' shared change path: apply live, then redraw the preview.
    void Changed();
    static std::string Pct(float v);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void BuildTab(Transform& safe, int i);
    void BuildRows();
    void BuildPreview(Transform& safe);
    Transform& RowBase(Page& page, float pitch, const std::string& field, const std::string& label);
    void AddSlider(Page& page, float pitch, const std::string& field, const std::string& label, float min, float max,
                   std::function<float()> get, std::function<void(float)> set, std::function<std::string(float)> format);
    void AddToggle(Page& page, float pitch, const std::string& field, const std::string& label,
                   std::function<bool()> get, std::function<void(bool)> set);
    void AddStep(Page& page, float pitch, const std::string& field, const std::string& label,
                 std::vector<std::string> sprites, std::vector<std::string> words, std::function<int()> get,
                 std::function<void(int)> set);
    void Place(const std::string& n, Vector2 at, float size);

    static inline bool isOpen = false;
    static inline int closedFrame = -1;

    Tab current = Tab::Controls;
    Handle<::Button> backButton, resetButton;
    std::array<Handle<::Button>, TabCount> tabButtons;
    std::array<Page, TabCount> pages;
    std::map<std::string, Row*> rowsByField;
    std::array<Handle<UiImage>, TabCount> tabImages, tabIcons;
    Handle<GameObject> root, preview;
    Handle<RectTransform> previewScreen;
    Handle<CanvasGroup> previewGroup;
};
