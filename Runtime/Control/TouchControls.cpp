/*
 * Builds the touch overlay in code and keeps it in step with the screen, the settings and the
 * player's car. LayoutFor computes positions from the screen size, and Build throws the old
 * controls away and makes new ones from that layout; input then reaches the game through the
 * on-screen controls themselves. Update rebuilds after a screen change, finds the car and
 * refreshes the stick art, roll buttons and boost ring from it. Hiding, pausing, disabling and
 * rebuilding first let go of whatever is held. The last methods drive the controls with made-up
 * pointer events.
 */
#include "Runtime/Control/TouchControls.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/OnScreenControl.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/GraphicRaycaster.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/TrueTypeFont.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Control/DynamicStick.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Control/PressSwap.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/LaunchMode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Set in Awake and read through Instance(), which also turns away an overlay that is being
// destroyed.
Handle<TouchControls> instance;

/// After the input layer's own hook, before the event system's (order 100) routes the frame's pointers.
constexpr int FingerWatchOrder = 50;
/// The pointer id of the lab's presses and of its stick pushes.
constexpr int PressPointer = 7;
constexpr int PushPointer = 8;

/// A button of the layout: distances from the button-side safe edge and from the safe bottom (or the
/// safe top), at controls size 1 (canvas units).
struct ButtonRow {
    const char* name;
    const char* path;
    float x, y, diameter;
    bool fromTop;
};
// LayoutFor walks this by index, so it needs a row for each entry of Layout::buttons. The names
// matter too: BuildButton derives the skin keys from them and looks for BOOST, and ShowRoll looks
// for the two roll names.
constexpr ButtonRow ButtonTable[] = {
    {"JUMP", "<Gamepad>/buttonSouth", 250, 230, 230, false},
    {"BOOST", "<Gamepad>/buttonEast", 240, 470, 170, false},
    {"DRIFT", "<Gamepad>/buttonWest", 480, 170, 150, false},
    {"CAM", "<Gamepad>/buttonNorth", 130, 250, 110, true},
    {"ROLL_L", "<Gamepad>/leftShoulder", 480, 410, 130, false},
    {"ROLL_R", "<Gamepad>/rightShoulder", 420, 590, 130, false},
};
/// the stick's distance in from its safe edge and up from the safe bottom, its catch radius and its
/// range, at controls size 1
constexpr float StickInset = 300.0f, StickZone = 230.0f, StickRange = 110.0f;
/// plain stick pictures: base and ring, knob (canvas units at size 1)
constexpr float PlainPad = 250.0f, PlainKnob = 120.0f;
/// the alpha factors of base, ring and knob
constexpr float PlainMul[] = {0.3f, 0.8f, 1.0f};
// With a skin the ring is still built, but its factor 0 keeps it invisible.
constexpr float SkinnedMul[] = {1.0f, 0.0f, 1.0f};
constexpr Color LabelColor{0.0f, 0.0f, 0.0f, 0.75f};

// Solid up to the last sixtieth of the radius, about 2 of 128 pixels, where it fades out to give a
// smooth edge.
float DiscAlpha(float r) {
    return Mathf::Clamp01((1.0f - r) * 60.0f);
}
// Cuts the inside out of the disc: nothing within 0.86 of the radius, full from about 0.877.
float CircleAlpha(float r) {
    return DiscAlpha(r) * Mathf::Clamp01((r - 0.86f) * 60.0f);
}
// Faint in the middle at 0.35 and rising with the square of r to 1 near the rim.
float SoftAlpha(float r) {
    return DiscAlpha(r) * (0.35f + 0.65f * std::min(r * r, 1.0f));
}

/// A white 256x256 picture whose alpha is a function of the distance from its centre (1 at 128 pixels).
std::shared_ptr<const Sprite> Generate(const char* name, float (*alphaAt)(float)) {
    constexpr int Side = 256;
    auto texture = std::make_shared<Texture>(name);
    texture->mipmaps = true;
    texture->pixels.Resize(Side, Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            // The half pixel measures from pixel centres, which keeps the picture symmetric. In
            // the corners r goes past 1, where the alpha functions give 0.
            const float r = std::hypot(x + 0.5f - Side * 0.5f, y + 0.5f - Side * 0.5f) / (Side * 0.5f);
            uint8_t* p = &texture->pixels.rgba[(static_cast<size_t>(y) * Side + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(255.0f * alphaAt(r));
        }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->texture = std::move(texture);
    sprite->width = sprite->height = Side;
    sprite->pixelsPerUnit = 100.0f;
    return sprite;
}

// Touches ASCII letters only, so the skin keys do not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

/// The skin sprite, or the fallback when the skin lacks it.
std::shared_ptr<const Sprite> SkinOr(const std::string& name, std::shared_ptr<const Sprite> fallback) {
    std::shared_ptr<const Sprite> s = UiSkin::Get(name);
    return s ? s : fallback;
}

// The hook may be unset, and calling an empty function would throw, so it is tested first.
bool LabRunning() {
    return GameFlow::LabRunning && GameFlow::LabRunning();
}
} // namespace

// Generated on first use and then shared, so rebuilding the overlay does not draw the pixels
// again.
const std::shared_ptr<const Sprite>& TouchControls::Disc() {
    static const std::shared_ptr<const Sprite> s = Generate("disc", &DiscAlpha);
    return s;
}

const std::shared_ptr<const Sprite>& TouchControls::Circle() {
    static const std::shared_ptr<const Sprite> s = Generate("circle", &CircleAlpha);
    return s;
}

const std::shared_ptr<const Sprite>& TouchControls::Soft() {
    static const std::shared_ptr<const Sprite> s = Generate("soft", &SoftAlpha);
    return s;
}

// Works in canvas units: the screen is 1080 high and the origin is its centre, so the top lies at
// 540. A 2400x1080 screen with no insets, size 1 and right-handed has half = 1200, which puts the
// stick at (-900, -240), JUMP at (950, -310) and CAM at (1070, 290).
TouchControls::Layout TouchControls::LayoutFor(int widthPx, int heightPx, UiRect safe, float k, bool leftHanded) {
    const float w = static_cast<float>(std::max(0, widthPx));
    // A height below 2 counts as 1, so the division below has no zero to meet.
    const float h = heightPx < 2 ? 1.0f : static_cast<float>(heightPx);
    const float s = 1080.0f / h;
    const float half = w * s * 0.5f;
    const float left = safe.x * s, right = (w - safe.x - safe.width) * s;
    const float bottom = safe.y * s, top = (h - safe.y - safe.height) * s;
    // Left-handed play mirrors x, and the insets swap with it, because each control is measured
    // from the edge it ends up at.
    const float side = leftHanded ? -1.0f : 1.0f;
    const float buttonInset = leftHanded ? left : right;
    const float stickInset = leftHanded ? right : left;

    Layout out;
    out.unitsPerPixel = s;
    out.width = w * s;
    out.stickHome = {-side * (half - stickInset - StickInset * k), StickInset * k + bottom - 540.0f};
    // The catch area is a square around the circle of zoneRadius; the stick itself turns down
    // touches in the corners.
    out.catchSize = 2.0f * StickZone * k;
    out.zoneRadius = StickZone * k;
    out.range = StickRange * k;
    for (size_t i = 0; i < out.buttons.size(); ++i) {
        const ButtonRow& row = ButtonTable[i];
        const float y = row.fromTop ? 540.0f - top - row.y * k : row.y * k + bottom - 540.0f;
        out.buttons[i] = {row.name, row.path, {side * (half - buttonInset - row.x * k), y}, row.diameter * k};
    }
    return out;
}

// An overlay on its way out counts as none, so Ensure can already make its successor.
TouchControls* TouchControls::Instance() {
    TouchControls* t = instance.Get();
    return t && !t->IsDestroying() ? t : nullptr;
}

// Repeated calls make no second overlay, and without a PlayerCarInput none is made. The overlay
// goes into the player's scene rather than whichever is active.
void TouchControls::Ensure() {
    if (Instance()) return;
    auto* player = SceneManager::FindObjectOfType<PlayerCarInput>();
    if (!player) return;
    GameObject::Create(ObjectName, player->gameObject().GetScene())->AddComponent<TouchControls>();
}

// The launch extra is read only when neither the platform nor a seen finger has settled it, and it
// must be exactly "1" or "on".
bool TouchControls::TouchWanted() {
    if (Application::isMobilePlatform || FingerSeen) return true;
    const std::optional<std::string> extra = LaunchMode::ReadExtra(LaunchExtra);
    return extra && (*extra == "1" || *extra == "on");
}

// The order matters: Build needs the canvas to show or hide it and to give the stick its area, and
// the labels take the font while they are built.
void TouchControls::Awake() {
    instance = this;
    EventSystem::Ensure();
    MakeCanvas();
    font = TrueTypeFont::BuiltIn();
    Build();
    // Settings such as size, side and opacity are baked in while building, so a change rebuilds
    // everything.
    changedSub = GameSettings::Changed.Subscribe([this] { Build(); });
    pauseSub = Application::Paused.Subscribe([this](bool paused) {
        if (paused) ReleaseAll();
    });
}

void TouchControls::OnEnable() {
    FrameLoop::RemoveHook(inputHook);
    inputHook = FrameLoop::AddHook(
        FrameLoop::Stage::Input, [this](float) { WatchForFingers(); }, FingerWatchOrder);
}

void TouchControls::OnDisable() {
    FrameLoop::RemoveHook(inputHook);
    inputHook = 0;
    ReleaseAll();
}

void TouchControls::OnDestroy() {
    GameSettings::Changed.Unsubscribe(changedSub);
    Application::Paused.Unsubscribe(pauseSub);
    // Only its own entry is cleared, so an old overlay that dies late does not wipe out a newer
    // one.
    if (instance.Get() == this) instance = nullptr;
}

void TouchControls::MakeCanvas() {
    GameObject& go = gameObject();
    if (!go.GetComponent<RectTransform>()) go.AddComponent<RectTransform>();
    Canvas* c = go.AddComponent<Canvas>();
    c->sortingOrder = SortingOrder;
    auto* scaler = go.AddComponent<CanvasScaler>();
    scaler->referenceResolution = {1920.0f, 1080.0f};
    // Matching the height alone makes the canvas 1080 units high at any aspect ratio. LayoutFor
    // counts on that, so the two must change together.
    scaler->matchWidthOrHeight = 1.0f;
    go.AddComponent<GraphicRaycaster>();
    canvas = c;
}

DynamicStick* TouchControls::Stick() const {
    return stickControl.Get();
}

GameObject* TouchControls::Control(const std::string& name) const {
    const auto it = controls.find(name);
    return it == controls.end() ? nullptr : it->second.Get();
}

// Stores a wish only: the showTouch setting and TouchWanted must agree before anything appears.
// The wish is kept, so the overlay can appear later when they do.
void TouchControls::SetVisible(bool on) {
    visibleWanted = on;
    ApplyVisibility();
}

bool TouchControls::Shown() const {
    const Canvas* c = canvas.Get();
    return c && c->IsActiveAndEnabled();
}

void TouchControls::ApplyVisibility() {
    Canvas* c = canvas.Get();
    if (!c) return;
    const bool show = visibleWanted && GameSettings::D().showTouch && TouchWanted();
    // A finger that holds a control while the overlay goes must not leave it held.
    if (!show && c->Enabled()) ReleaseAll();
    c->SetEnabled(show);
}

// Works on the components directly, without pointer events, because the finger that holds a
// control may never send its release here. The pressed art must be put back as well, since
// PointerUp on the button does not go through PressSwap.
void TouchControls::ReleaseAll() {
    if (DynamicStick* st = stickControl.Get()) st->Release();
    for (const auto& [name, handle] : controls) {
        GameObject* go = handle.Get();
        if (!go) continue;
        for (OnScreenButton* b : go->GetComponents<OnScreenButton>())
            b->PointerUp();
        for (PressSwap* p : go->GetComponents<PressSwap>())
            p->ShowNormal();
    }
}

void TouchControls::Build() {
    // Must come before the map is cleared, as it finds the held buttons through it.
    ReleaseAll();
    for (Transform* child : transform().Children())
        GameObject::Destroy(&child->gameObject());
    controls.clear();
    // These are filled again only if the skin has the matching art; while they are null, ShowBoost
    // and SwapStickArt do nothing.
    boostFill = boostGlow = nullptr;
    padImage = knobImage = nullptr;
    stickControl = nullptr;
    stick = ring = nullptr;

    const GameSettings::Data& s = GameSettings::D();
    // Remembered for ScreenChanged; without this Update would rebuild on every frame.
    builtFor = {Display::Width(), Display::Height()};
    builtSafe = Display::SafeArea();
    const Layout layout = LayoutFor(builtFor[0], builtFor[1], builtSafe, s.controlsSize, s.leftHanded);
    stickStart = layout.stickHome;
    BuildStick(layout, s.controlsSize);
    for (const Layout::Button& b : layout.buttons)
        BuildButton(b, s.controlsSize);
    rollShown = true;
    // Roll buttons start hidden, but airTimer survives the rebuild, so in mid-air the next
    // StepRollButtons brings them back.
    ShowRoll(false);
    // The last wish survives the rebuild, so a rebuild never brings back an overlay someone hid.
    if (LabRunning()) visibleWanted = false;
    ApplyVisibility();
}

// Makes one image under parent, with an alpha of the opacity setting times factor. A label adds a
// text child of the same size, its font a fifth of the width: a button 230 wide gets size 46.
UiImage* TouchControls::Picture(const std::string& name, Transform& parent, Vector2 at, Vector2 size,
                                std::shared_ptr<const Sprite> sprite, bool target, float factor, const char* label) {
    GameObject* go = GameObject::Create(name, gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    auto* r = go->AddComponent<RectTransform>();
    r->anchoredPosition = at;
    r->sizeDelta = size;
    auto* img = go->AddComponent<UiImage>();
    img->sprite = std::move(sprite);
    img->raycastTarget = target;
    img->color = Color{1.0f, 1.0f, 1.0f, GameSettings::D().controlsOpacity * factor};
    if (!label) return img;
    GameObject* words = GameObject::Create("Label", gameObject().GetScene());
    words->transform().SetParent(&go->transform(), false);
    words->AddComponent<RectTransform>()->sizeDelta = size;
    auto* text = words->AddComponent<Text>();
    text->text = label;
    text->font = font;
    text->fontStyle = Text::Style::Bold;
    text->fontSize = static_cast<int>(std::nearbyint(0.2f * size.x));
    text->color = LabelColor;
    // Otherwise the text could take the touch meant for the button beneath it.
    text->raycastTarget = false;
    return img;
}

// Art does not take touches; they go to the parent, whose size comes from the layout and not from
// the picture.
UiImage* TouchControls::ArtChild(Transform& parent, const std::shared_ptr<const Sprite>& sprite, float k) {
    return Picture(sprite->name, parent, {}, UiSkin::SizeOf(sprite.get()) * k, sprite, false, 1.0f, nullptr);
}

void TouchControls::BuildStick(const Layout& layout, float k) {
    GameObject* catcher = GameObject::Create("STICK", gameObject().GetScene());
    // Kept inactive until all the fields of the stick are set, so that it does not start running
    // half set up.
    catcher->SetActive(false);
    catcher->transform().SetParent(&transform(), false);
    auto* area = catcher->AddComponent<RectTransform>();
    area->anchoredPosition = stickStart;
    area->sizeDelta = {layout.catchSize, layout.catchSize};
    // Fully transparent, and there only to give the touch something to hit.
    catcher->AddComponent<UiImage>()->color = Color{1.0f, 1.0f, 1.0f, 0.0f};

    baseIdle = UiSkin::Get("stick_base_idle");
    knobIdle = UiSkin::Get("stick_knob_idle");
    baseActive = SkinOr("stick_base_active", baseIdle);
    knobActive = SkinOr("stick_knob_active", knobIdle);
    // The skin counts only when both idle pictures exist, so skinned and plain parts are not
    // mixed. Missing active art merely falls back to the idle picture.
    const bool skinned = baseIdle && knobIdle;
    const float* mul = skinned ? SkinnedMul : PlainMul;
    const Vector2 pad{PlainPad * k, PlainPad * k};
    UiImage* base = skinned ? Picture("StickBase", transform(), stickStart, UiSkin::SizeOf(baseIdle.get()) * k,
                                      baseIdle, false, mul[0], nullptr)
                            : Picture("StickBase", transform(), stickStart, pad, Soft(), false, mul[0], nullptr);
    UiImage* rim = Picture("StickRing", transform(), stickStart, pad, Circle(), false, mul[1], nullptr);
    UiImage* knobPic =
        skinned ? Picture("StickKnob", transform(), stickStart, UiSkin::SizeOf(knobIdle.get()) * k, knobIdle, false,
                          mul[2], nullptr)
                : Picture("StickKnob", transform(), stickStart, {PlainKnob * k, PlainKnob * k}, Disc(), false, mul[2],
                          nullptr);
    // In the plain look these stay null, which switches SwapStickArt off.
    if (skinned) {
        padImage = base;
        knobImage = knobPic;
    }
    stickHeld = false;
    stick = knobPic->Rect();
    ring = rim->Rect();

    auto* st = catcher->AddComponent<DynamicStick>();
    // The overlay's own rect, not the catcher's: touches must be in the same units as home, which
    // is measured from the canvas centre.
    st->area = gameObject().GetComponent<RectTransform>();
    st->baseParts = {base->Rect(), rim->Rect()};
    st->knob = knobPic->Rect();
    st->images = {base, rim, knobPic};
    st->mul = {mul[0], mul[1], mul[2]};
    st->home = stickStart;
    st->fixedCentre = true;
    st->zoneRadius = layout.zoneRadius;
    st->range = layout.range;
    catcher->SetActive(true);
    stickControl = st;
    controls["STICK"] = catcher;
}

// The disc is the control itself: it has the layout's size, takes the touch and carries the
// on-screen button. Without art it is drawn with a label; with art it turns invisible and the
// pictures become its children.
void TouchControls::BuildButton(const Layout::Button& b, float k) {
    const std::string name = b.name;
    const std::string key = "btn_" + Lower(name);
    const std::shared_ptr<const Sprite> art = UiSkin::Get(key + "_normal");
    UiImage* disc = Picture(name, transform(), b.at, {b.diameter, b.diameter}, Disc(), true, 1.0f,
                            art ? nullptr : b.name);
    GameObject& go = disc->gameObject();
    if (art) {
        // Invisible, but still what a finger hits.
        disc->color.a = 0.0f;
        if (name == "BOOST")
            if (const std::shared_ptr<const Sprite> track = UiSkin::Get("boost_ring_track")) {
                ArtChild(go.transform(), track, k);
                UiImage* fill = ArtChild(go.transform(), SkinOr("boost_ring_fill", track), k);
                fill->type = UiImage::Type::Filled;
                fill->fillMethod = UiImage::FillMethod::Radial360;
                // Empty until ShowBoost sets it from the car.
                fill->fillAmount = 0.0f;
                boostFill = fill;
                UiImage* glow = ArtChild(go.transform(), SkinOr("boost_ring_full_glow", track), k);
                glow->SetEnabled(false);
                boostGlow = glow;
            }
        UiImage* face = ArtChild(go.transform(), art, k);
        auto* swap = go.AddComponent<PressSwap>();
        swap->image = face;
        swap->normal = art;
        // A skin without pressed art shows the normal picture for both states.
        swap->pressed = SkinOr(key + "_pressed", art);
    }
    go.AddComponent<OnScreenButton>(b.path);
    controls[name] = &go;
}

// Deactivates the whole objects, so a hidden button takes no touches either.
void TouchControls::ShowRoll(bool on) {
    rollShown = on;
    for (const char* name : {"ROLL_L", "ROLL_R"})
        if (GameObject* go = Control(name)) go->SetActive(on);
}

bool TouchControls::ScreenChanged() const {
    return Display::Width() != builtFor[0] || Display::Height() != builtFor[1] || !(Display::SafeArea() == builtSafe);
}

void TouchControls::Update() {
    // Comes first so that the steps below work on the new controls. The car is then looked up
    // before the two steps that read it.
    if (ScreenChanged()) Build();
    SwapStickArt();
    FindPlayerCar();
    StepRollButtons(Time::unscaledDeltaTime);
    ShowBoost();
}

void TouchControls::SwapStickArt() {
    const DynamicStick* st = stickControl.Get();
    // Asks for AtHome rather than for a finger, so the active art stays while the released stick
    // fades out and changes back only once it is home.
    const bool held = st && !st->AtHome();
    UiImage* pad = padImage.Get();
    UiImage* knob = knobImage.Get();
    if (held == stickHeld || !pad || !knob) return;
    stickHeld = held;
    pad->sprite = held ? baseActive : baseIdle;
    knob->sprite = held ? knobActive : knobIdle;
}

// The car followed by the chase camera wins and is taken over every frame, so a change of target
// is followed. Without one, a car found earlier is kept and the scene is searched only when there
// is none.
void TouchControls::FindPlayerCar() {
    if (!followCam && FindChaseCamera) followCam = FindChaseCamera();
    Component* cam = followCam.Get();
    CarController* followed = cam && CameraCar ? CameraCar(*cam) : nullptr;
    if (followed) {
        playerCar = followed;
        return;
    }
    if (playerCar) return;
    // Every car carries a player input: prefer the car that is driven by its own.
    const std::vector<PlayerCarInput*> inputs = SceneManager::FindObjectsOfType<PlayerCarInput>();
    for (PlayerCarInput* in : inputs) {
        auto* car = in->gameObject().GetComponent<CarController>();
        if (car && car->Input() == in) {
            playerCar = car;
            return;
        }
    }
    // Last resort: no car is driven by its own player input, for instance when another source
    // drives it, so the first car with such a component will do.
    for (PlayerCarInput* in : inputs)
        if (auto* car = in->gameObject().GetComponent<CarController>()) {
            playerCar = car;
            return;
        }
}

// One signed timer serves both ways: above 0 it is time in the air, below 0 time on the ground.
// The min and max drop the other side's time at a change, so at 0.4 s in the air a landing step of
// 0.02 gives -0.02. Short hops and touches thus do not make the buttons flicker. No car and a
// demolished one count as ground.
void TouchControls::StepRollButtons(float dt) {
    const CarController* car = playerCar.Get();
    if (!car || car->onSurface || car->Demolished)
        airTimer = std::min(airTimer, 0.0f) - dt;
    else
        airTimer = std::max(airTimer, 0.0f) + dt;
    if (!rollShown && airTimer > 0.1f)
        ShowRoll(true);
    else if (rollShown && airTimer < -0.15f)
        ShowRoll(false);
}

void TouchControls::ShowBoost() {
    UiImage* fill = boostFill.Get();
    if (!fill) return;
    const CarController* car = playerCar.Get();
    // Boost runs from 0 to 100, so 33 fills 0.33 of the ring; without a car the ring is empty.
    const float amount = car ? Mathf::Clamp01(car->boost / 100.0f) : 0.0f;
    fill->fillAmount = amount;
    if (UiImage* glow = boostGlow.Get()) glow->SetEnabled(amount >= 0.999f);
}

// Shows the overlay on the first touch of a device that was not taken for a touch device. As this
// runs before the event system routes the frame's pointers, that same touch can already land on a
// control. The mouse does not count.
void TouchControls::WatchForFingers() {
    if (FingerSeen) return;
    for (const PointerEvent& e : Input::PointerEvents())
        if (e.pointerId != PointerEvent::MouseId && e.phase == PointerPhase::Down) {
            FingerSeen = true;
            ApplyVisibility();
            return;
        }
}

// Pixels per canvas unit, or 1 when there is no canvas.
float TouchControls::Scale() const {
    const Canvas* c = canvas.Get();
    return c ? c->ScaleFactor(Display::Width(), Display::Height()) : 1.0f;
}

Vector2 TouchControls::Screen0() const {
    return {Display::Width() * 0.5f, Display::Height() * 0.5f};
}

Vector2 TouchControls::HomeScreen() const {
    return ToScreen(stickStart);
}

// Canvas positions start at the screen centre. On a screen 2160 pixels high the scale is 2, so
// (100, -50) lies 200 pixels right of the centre and 100 below it.
Vector2 TouchControls::ToScreen(Vector2 canvasPos) const {
    return Screen0() + canvasPos * Scale();
}

// Here u and v run from 0 to 1 across the catch square, from left to right and bottom to top, and
// are held to that range. Without a stick the home point is returned.
Vector2 TouchControls::ZonePoint(float u, float v) const {
    const GameObject* go = Control("STICK");
    const RectTransform* r = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!r) return HomeScreen();
    const UiRect area = r->Placement().ScreenRect();
    return {area.x + Mathf::Clamp01(u) * area.width, area.y + Mathf::Clamp01(v) * area.height};
}

// Phase 0 presses, 1 drags and any other value releases. The events go straight to the catch area
// without a raycast, so they arrive even if something lies on top.
void TouchControls::StickTouch(int finger, Vector2 screen, int phase) {
    GameObject* target = Control("STICK");
    PointerEventData e;
    e.pointerId = finger;
    e.position = e.pressPosition = screen;
    using Kind = EventSystem::EventKind;
    if (phase == 0) {
        EventSystem::Execute(target, Kind::InitializePotentialDrag, e);
        EventSystem::Execute(target, Kind::PointerDown, e);
    } else if (phase == 1) {
        EventSystem::Execute(target, Kind::Drag, e);
    } else {
        EventSystem::Execute(target, Kind::PointerUp, e);
    }
}

// Gives an empty string when nothing is hit.
std::string TouchControls::TopHit(Vector2 screen) {
    const std::vector<EventSystem::RaycastResult> hits = EventSystem::RaycastAll(screen);
    return hits.empty() ? std::string() : hits.front().gameObject->Name();
}

std::optional<Vector2> TouchControls::ScreenPos(const std::string& name) const {
    const GameObject* go = Control(name);
    const RectTransform* r = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!r) return std::nullopt;
    return r->Placement().offset;
}

// Returns false for a name that was not built. A press lasts until a second call with down =
// false, which uses the same pointer id.
bool TouchControls::Press(const std::string& name, bool down) {
    GameObject* go = Control(name);
    const std::optional<Vector2> at = ScreenPos(name);
    if (!go || !at) return false;
    PointerEventData e;
    e.pointerId = PressPointer;
    e.position = e.pressPosition = *at;
    EventSystem::Execute(go, down ? EventSystem::EventKind::PointerDown : EventSystem::EventKind::PointerUp, e);
    return true;
}

void TouchControls::PushStick(Vector2 dir) {
    // A direction of almost no length means letting go.
    if (dir.SqrMagnitude() < 1e-10f) {
        StickTouch(PushPointer, HomeScreen(), 2);
        return;
    }
    const DynamicStick* st = Stick();
    const float range = st ? st->range : 0.0f;
    // The stick accepts a second press from the pointer that already holds it, so pushes can
    // follow each other without a release. A real finger on the stick keeps it, and the push is
    // ignored.
    StickTouch(PushPointer, HomeScreen(), 0);
    // Drags one and a half ranges out, so any dir of length 2/3 or more gives full deflection,
    // while length 0.5 gives 0.75.
    StickTouch(PushPointer, HomeScreen() + dir * (range * Scale() * 1.5f), 1);
}
