#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"
#include "Engine/UI/UiRect.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class Canvas;
class CarController;
class DynamicStick;
class Font;
class GameObject;
class RectTransform;
class Transform;
class UiImage;
struct Sprite;

/// The match's on-screen controls for phones, on the object "TOUCH_CONTROLS" with a canvas of its own:
/// a dynamic stick and six round buttons, each writing one control of the virtual gamepad, which is
/// how a thumb on the glass reaches PlayerCarInput with no touch code of its own. Placement follows the screen, its safe area and the
/// settings (size, handedness, opacity); pictures come from the skin when it has them, else from
/// generated discs. The air-roll pair shows only while the player's car is off the ground, a ring
/// around BOOST fills with the car's boost, and any change of settings, screen size or safe area makes
/// everything afresh. Held controls are let go whenever the overlay hides, rebuilds or the app pauses.
/// On a desktop it appears once a touch screen sends a finger or the launch extra "touch=1" is given;
/// a mouse click on it counts as one finger.
class TouchControls : public Component {
public:
    static constexpr const char* ObjectName = "TOUCH_CONTROLS";
    static constexpr int SortingOrder = 10;
    /// the launch extra that shows the overlay on a desktop without a touch screen ("1" or "on")
    static constexpr const char* LaunchExtra = "touch";

    /// Where every control sits, in canvas units (a 1080-unit-high canvas whatever the screen; (0, 0)
    /// in the middle, y up).
    struct Layout {
        struct Button {
            /// object name, also its label
            const char* name;
            /// the virtual gamepad control it writes
            const char* path;
            Vector2 at;
            float diameter;
        };
        /// canvas units per screen pixel
        float unitsPerPixel = 1.0f;
        /// canvas width (canvas units)
        float width = 1920.0f;
        /// the stick's rest position, the side of its square catch area, its catch radius and its
        /// travel for full deflection
        Vector2 stickHome;
        float catchSize = 0.0f;
        float zoneRadius = 0.0f;
        float range = 0.0f;
        /// in the order of the button table (JUMP first, the two roll buttons last)
        std::array<Button, 6> buttons{};
    };
    /// The layout for a screen of widthPx x heightPx pixels with its safe area (pixels from the bottom
    /// left), the controls' size factor and the handedness. The settings preview draws from it too.
    static Layout LayoutFor(int widthPx, int heightPx, UiRect safePx, float controlsSize, bool leftHanded);

    /// The live overlay, or nullptr.
    static TouchControls* Instance();
    /// Creates the overlay in the scene of the first player input when there is none yet and a player
    /// input exists. The match rules run it at start.
    static void Ensure();

    DynamicStick* Stick() const;
    bool RollShown() const { return rollShown; }
    /// Asks for the overlay to be shown or hidden; it stays asked for across rebuilds. It shows only
    /// when also the setting showTouch is on and, on a desktop, touch is wanted (TouchWanted).
    void SetVisible(bool on);
    /// The canvas is drawn and takes touches.
    bool Shown() const;
    /// Makes all content afresh (settings, screen or safe area changed).
    void Build();
    /// Shows or hides the air-roll buttons.
    void ShowRoll(bool on);
    /// Lets go of the stick and every button (their virtual controls read 0 at once).
    void ReleaseAll();
    /// The control object of that name ("STICK", "JUMP", ...), or nullptr.
    GameObject* Control(const std::string& name) const;

    /// A phone, or a touch screen has sent a finger this run, or the launch extra asks for the overlay.
    static bool TouchWanted();
    /// A touch screen has sent a finger in this run (the event system's pointers 0 and up).
    static inline bool FingerSeen = false;

    // Hooks into the presentation layer, set at start-up; unset, no camera car is known.
    /// The scene's chase camera; nullptr when there is none.
    static inline std::function<Component*()> FindChaseCamera;
    /// The car a chase camera follows; nullptr when none.
    static inline std::function<CarController*(Component& camera)> CameraCar;

    /// Generated white pictures, made once per process: a filled disc with a soft rim, a thin ring near
    /// the rim, and a disc brighter toward the rim.
    static const std::shared_ptr<const Sprite>& Disc();
    static const std::shared_ptr<const Sprite>& Circle();
    static const std::shared_ptr<const Sprite>& Soft();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // Scripted touches (the test lab presses and steers like a finger with these)
    /// screen pixels per canvas unit; 1 without a canvas
    float Scale() const;
    /// the screen point of the canvas origin (pixels)
    Vector2 Screen0() const;
    /// the stick's home on the screen (pixels)
    Vector2 HomeScreen() const;
    Vector2 ToScreen(Vector2 canvasPos) const;
    /// The point at fractions u, v (each clamped to 0..1) across the stick's catch square, from its
    /// bottom-left corner.
    Vector2 ZonePoint(float u, float v) const;
    /// A synthesised event on the stick for that finger: phase 0 down, 1 drag, anything else up.
    void StickTouch(int finger, Vector2 screen, int phase);
    /// The name of the topmost UI object at the point; "" when none.
    static std::string TopHit(Vector2 screen);
    /// Where the named control's middle is on the screen (pixels); nothing for an unknown name.
    std::optional<Vector2> ScreenPos(const std::string& name) const;
    /// A synthesised press or release with pointer 7 on the named control; false for an unknown name.
    bool Press(const std::string& name, bool down);
    /// Lifts the stick for a zero dir, else presses it at home and drags one and a half ranges along dir.
    void PushStick(Vector2 dir);

private:
    void MakeCanvas();
    /// What SetVisible asked for, against the settings, the desktop rule and the lab.
    void ApplyVisibility();
    bool ScreenChanged() const;
    void BuildStick(const Layout& layout, float k);
    void BuildButton(const Layout::Button& b, float k);
    UiImage* Picture(const std::string& name, Transform& parent, Vector2 at, Vector2 size,
                     std::shared_ptr<const Sprite> sprite, bool target, float factor, const char* label);
    UiImage* ArtChild(Transform& parent, const std::shared_ptr<const Sprite>& sprite, float k);
    void SwapStickArt();
    void FindPlayerCar();
    void StepRollButtons(float dt);
    void ShowBoost();
    /// Notes the first finger of a touch screen, before the event system routes it.
    void WatchForFingers();

    Handle<Canvas> canvas;
    std::map<std::string, Handle<GameObject>> controls;
    /// the stick's knob and ring pictures
    Handle<RectTransform> stick;
    Handle<RectTransform> ring;
    Handle<DynamicStick> stickControl;
    std::shared_ptr<Font> font;
    /// stick home (canvas units)
    Vector2 stickStart;
    /// screen size (pixels) and safe area at the last build
    std::array<int, 2> builtFor{-1, -1};
    UiRect builtSafe;
    bool rollShown = false;
    /// > 0: seconds airborne; < 0: seconds grounded
    float airTimer = 0.0f;
    Handle<Component> followCam;
    /// skin stick art; an active one falls back to its idle one
    std::shared_ptr<const Sprite> baseIdle, baseActive, knobIdle, knobActive;
    /// the skinned stick base and knob; none when the stick is plain
    Handle<UiImage> padImage, knobImage;
    Handle<UiImage> boostFill, boostGlow;
    bool stickHeld = false;
    Handle<CarController> playerCar;
    /// what SetVisible last asked for
    bool visibleWanted = true;
    int changedSub = 0;
    int pauseSub = 0;
    int inputHook = 0;
};
