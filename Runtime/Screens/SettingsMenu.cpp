/*
 * Builds the settings overlay from one shared set of row builders and keeps it alive across
 * scenes. Each row reads and writes the live settings record through getter and setter functions
 * and reports an edit to Changed, which applies it and redraws the touch-control preview. Toggle
 * is the one place that opens and closes the overlay: it flips the static isOpen, sets the time
 * hold, refreshes the rows on opening and saves on closing. Awake must create the pages before
 * BuildRows, since the rows are parented to them.
 */
#include "Runtime/Screens/SettingsMenu.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Slider.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SliderRow.h"
#include "Runtime/Screens/StepRow.h"
#include "Runtime/Screens/ToggleRow.h"
#include "Runtime/Screens/UiKit.h"

#include <cctype>
#include <cmath>
#include <fmt/format.h>

namespace {
Handle<SettingsMenu> instance;

// The colours from here to MissingControl are used where a skin sprite is absent, so the control
// stays visible and usable.
constexpr Color SelectedTab{0.1f, 0.55f, 0.75f, 0.7f};
constexpr Color MissingDivider{0.3f, 0.5f, 0.8f, 0.35f};
constexpr Color MissingTrack{0.25f, 0.3f, 0.4f, 0.9f};
constexpr Color MissingFill{0.15f, 0.65f, 1.0f, 1.0f};
constexpr Color MissingHandle{0.55f, 0.95f, 1.0f, 1.0f};
constexpr Color MissingControl{0.7f, 0.9f, 1.0f, 0.8f};
// Anchors a control to the left edge of its row at half height, so the x values in the row
// builders count from that edge.
constexpr Vector2 LeftMiddle{0.0f, 0.5f};
// The frame-rate row works with positions in this array, while the settings store the rate itself.
constexpr std::array<int, 3> FrameRates{30, 60, 120};

GameSettings::Data& D() {
    return GameSettings::D();
}

std::string Whole(float v) {
    // Rounds to the nearest whole number; under the default rounding mode a tie goes to the even
    // one, so 72.5 reads 72.
    return fmt::format("{}", static_cast<long>(std::nearbyint(v)));
}
std::string F1(float v) {
    return fmt::format("{:.1f}", v);
}
std::string F2(float v) {
    return fmt::format("{:.2f}", v);
}
std::string OffOrPct(float v) {
    // The limit is half a percent: 0.004 reads OFF, 0.02 reads 2%.
    return v < 0.005f ? "OFF" : SettingsMenu::Pct(v);
}

std::string Cased(std::string s, bool upper) {
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // char values.
    for (char& c : s) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                                  : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// A picture made a click target with a plain button (navigation off), as the rows and tabs want.
::Button* Clickable(UiImage* img) {
    // The picture has to receive pointer hits, or the button added to it would never be clicked.
    img->raycastTarget = true;
    auto* b = img->gameObject().AddComponent<::Button>();
    b->navigation = false;
    b->targetGraphic = img;
    return b;
}
} // namespace

SettingsMenu* SettingsMenu::Instance() {
    SettingsMenu* m = instance.Get();
    // A menu marked for destruction counts as gone, so Boot can replace it.
    return m && !m->IsDestroying() && !m->gameObject().IsDestroying() ? m : nullptr;
}

void SettingsMenu::Boot() {
    if (Instance()) return;
    GameObject* go = GameObject::Create("SETTINGS_MENU");
    go->AddComponent<SettingsMenu>();
    // Keeps the one menu through scene loads, so the lobby and a match can share it.
    GameObject::DontDestroyOnLoad(go);
}

void SettingsMenu::ResetStatics() {
    isOpen = false;
    // Frame counts are not negative, so -1 means that no frame has seen a close.
    closedFrame = -1;
}

void SettingsMenu::Toggle() {
    // Lets callers toggle without booting first; a fresh menu starts with its root switched off.
    if (!Instance()) Boot();
    SettingsMenu* m = Instance();
    isOpen = !isOpen;
    // Externally stepped worlds (online, lab) keep running under the menu.
    GameTime::Hold(HoldName, isOpen && !Sim::External);
    if (m && m->root) m->root->SetActive(isOpen);
    if (isOpen) {
        // Reopens on the tab used last and refreshes the rows, since settings may have changed
        // while the overlay was closed.
        if (m) m->ShowTab(m->current);
    } else {
        GameSettings::Save();
        // PauseMenu compares this with the current frame, so that the Escape that closed the
        // overlay does not also toggle the pause menu.
        closedFrame = Time::frameCount;
    }
}

std::string SettingsMenu::Pct(float v) {
    // Rounds to whole percent: 0.256 gives 26%, and values above 1 are allowed, so 1.4 gives 140%.
    return fmt::format("{}%", static_cast<long>(std::nearbyint(100.0f * v)));
}

void SettingsMenu::Awake() {
    instance = this;
    Canvas* canvas = UiKit::MakeCanvas("SETTINGS_CANVAS", CanvasOrder, &transform());
    RectTransform* r = UiKit::Fill(UiKit::Rect("SETTINGS", canvas->transform(), UiKit::Center, {}, {}));
    root = &r->gameObject();
    UiKit::Veil(r->transform(), 0.78f);
    Transform& safe = UiKit::SafeArea(r->transform())->transform();
    backButton = UiKit::Header(safe, "label_set_settings", {233.0f, 51.0f}, [] { Toggle(); });
    for (int i = 0; i < TabCount; ++i) BuildTab(safe, i);
    UiImage* panel = UiKit::Picture("panel_big", safe, UiKit::TopLeft, PanelPos, PanelSize, true, " ");
    // Each page is a full-size child of the panel, and ShowTab leaves one of them active at a
    // time.
    for (int i = 0; i < TabCount; ++i) {
        RectTransform* page = UiKit::Fill(
            UiKit::Rect(std::string("PAGE ") + TabWords[i], panel->transform(), UiKit::Center, {}, {}));
        pages[i].root = &page->gameObject();
    }
    BuildRows();
    BuildPreview(safe);
    resetButton = UiKit::Button("secondary", "label_set_reset_to_defaults", safe, UiKit::TopLeft, ResetPos,
                                ResetSize, [this] { AskReset(); });
    // Switched off last; from here on Toggle decides when it shows.
    root->SetActive(false);
}

void SettingsMenu::OnDestroy() {
    // If another menu has taken over the instance handle, the static state and the hold belong to
    // that one and must be left alone.
    if (instance.Get() != this) return;
    // A menu that goes away while open must not leave game time frozen.
    if (isOpen) GameTime::Hold(HoldName, false);
    isOpen = false;
}

void SettingsMenu::Update() {
    // The confirm popup lies on top and has first claim on Escape; without this check one press
    // could act on both.
    if (!isOpen || ConfirmPopup::IsOpen() || !Input::KeyPressed(Key::Escape)) return;
    Input::ConsumeKey(Key::Escape);
    Toggle();
}

void SettingsMenu::BuildTab(Transform& safe, int i) {
    const std::string w = TabWords[i];
    UiImage* tab = UiKit::Picture("tab_normal", safe, UiKit::TopLeft, {TabX[i], TabY}, TabSize, true,
                                  UiKit::Word("label_set_" + w));
    tab->gameObject().SetName("TAB " + w);
    ::Button* b = Clickable(tab);
    b->AddListener([this, i] { ShowTab(static_cast<Tab>(i)); });
    // Kept by tab index, because ShowTab walks these arrays and the pages with the same i.
    tabButtons[i] = b;
    tabImages[i] = tab;
    UiImage* icon =
        UiKit::Picture("icon_" + w + "_white", tab->transform(), UiKit::Center, {-85.0f, 0.0f}, {30.0f, 30.0f}, false, "");
    // With no icon art the picture is made transparent, so no blank square appears on the tab.
    if (!icon->sprite) icon->color = Color::Clear();
    tabIcons[i] = icon;
    if (UiSkin::Get("label_set_" + w))
        UiKit::Picture("label_set_" + w, tab->transform(), UiKit::Center, {15.0f, 0.0f}, {130.0f, 26.0f}, false,
                       std::nullopt);
}

void SettingsMenu::ShowTab(Tab t) {
    current = t;
    // Without the selected-tab art the two states cannot differ by sprite, so they are told apart
    // by tint below.
    const bool haveSelected = UiSkin::Get("tab_selected") != nullptr;
    for (int i = 0; i < TabCount; ++i) {
        const bool on = i == static_cast<int>(t);
        const std::string w = TabWords[i];
        if (GameObject* page = pages[i].root.Get()) page->SetActive(on);
        if (UiImage* tab = tabImages[i].Get()) {
            UiKit::SetSprite(*tab, on ? "tab_selected" : "tab_normal", true, UiKit::Word("label_set_" + w));
            if (!haveSelected) tab->color = on ? SelectedTab : UiKit::PlaceholderPanel;
        }
        const std::string iconName = "icon_" + w + (on ? "_neon" : "_white");
        // If the wanted variant is missing the icon keeps its present sprite, which is better than
        // losing it.
        if (UiImage* icon = tabIcons[i].Get(); icon && UiSkin::Get(iconName))
            UiKit::SetSprite(*icon, iconName, false, "");
    }
    // The preview shows touch controls, so it belongs to the Controls tab alone.
    if (GameObject* p = preview.Get()) p->SetActive(t == Tab::Controls);
    Refresh();
}

void SettingsMenu::Refresh() {
    // Rows on hidden pages are refreshed too, so after a reset no page holds old values.
    for (Page& page : pages)
        for (auto& row : page.rows) row->Refresh();
    RefreshPreview();
}

void SettingsMenu::Changed() {
    // Runs on each edit reported by a row. Only live application is asked for here; Toggle asks
    // for the save when the overlay closes.
    GameSettings::ApplyLive();
    RefreshPreview();
}

void SettingsMenu::AskReset() {
    ConfirmPopup::Ask(ConfirmPopup::ResetSettings, [] {
        GameSettings::ResetToDefaults();
        // The menu is looked up when the answer comes, not captured, because it may have been
        // destroyed while the question was open.
        if (SettingsMenu* m = Instance()) m->Refresh();
    });
}

int SettingsMenu::RowCount(Tab t) const {
    return static_cast<int>(pages[static_cast<int>(t)].rows.size());
}

std::string SettingsMenu::ValueShown(const std::string& field) const {
    // The map and the page lists refer to the same row objects; the pages own them.
    const auto it = rowsByField.find(field);
    return it == rowsByField.end() ? "" : it->second->Shown();
}

void SettingsMenu::LabSlide(const std::string& field, float v) {
    const auto it = rowsByField.find(field);
    if (it == rowsByField.end()) return;
    // Drives the row's actual slider control. Fields that are unknown or belong to another kind of
    // row are ignored.
    if (auto* row = dynamic_cast<SliderRow*>(it->second))
        if (::Slider* s = row->Control()) s->SetValue(v);
}

void SettingsMenu::LabPress(const std::string& field, bool right) {
    const auto it = rowsByField.find(field);
    if (it == rowsByField.end()) return;
    // A toggle has one button, so right matters only for step rows, where it picks the arrow to
    // click.
    if (auto* toggle = dynamic_cast<ToggleRow*>(it->second)) {
        if (::Button* b = toggle->Control()) b->InvokeClick();
    } else if (auto* step = dynamic_cast<StepRow*>(it->second)) {
        if (::Button* b = right ? step->Right() : step->Left()) b->InvokeClick();
    }
}

// ---- rows ----

Transform& SettingsMenu::RowBase(Page& page, float pitch, const std::string& field, const std::string& label) {
    // The row's place follows from the rows already in the page: at pitch 70 the third one sits at
    // -30 - 2 * 70 = -170. Each builder must therefore add its row to the page before the next
    // RowBase call.
    const float y = -30.0f - static_cast<float>(page.rows.size()) * pitch;
    RectTransform* row =
        UiKit::Rect("ROW " + field, page.root->transform(), UiKit::TopLeft, {568.0f, y}, {PanelSize.x, pitch});
    float w = 360.0f;
    const auto art = UiSkin::Get(label);
    if (art) {
        const Vector2 s = UiSkin::SizeOf(art.get());
        // Keeps the art's proportions at a fixed height: art of 300 by 50 becomes six times LabelH
        // wide. The size check avoids a division by zero and leaves the 360 default.
        if (s.x > 0 && s.y > 0) w = LabelH * s.x / s.y;
    }
    // The position is the label's centre, so half the width is added to make labels of different
    // lengths start at the same LabelX.
    UiImage* l = UiKit::Picture(label, row->transform(), LeftMiddle, {LabelX + w / 2.0f, 0.0f}, {w, LabelH}, false,
                                UiKit::Word(label));
    if (!art) l->color = Color::Clear();
    // The divider lies on the row's top edge, so the first row goes without and lines appear only
    // between rows.
    if (!page.rows.empty()) {
        UiImage* d = UiKit::Picture("divider", row->transform(), {0.5f, 1.0f}, {}, {PanelSize.x - 80.0f, 4.0f}, true, "");
        d->color = d->sprite ? Color::White() : MissingDivider;
    }
    return row->transform();
}

void SettingsMenu::AddSlider(Page& page, float pitch, const std::string& field, const std::string& label, float min,
                             float max, std::function<float()> get, std::function<void(float)> set,
                             std::function<std::string(float)> format) {
    Transform& row = RowBase(page, pitch, field, label);
    RectTransform* area = UiKit::Rect("SLIDER", row, LeftMiddle, {TrackX, 0.0f}, {TrackW, 32.0f});
    UiImage* track = UiKit::Picture("slider_track", area->transform(), UiKit::Center, {}, {TrackW, 12.0f}, true, "");
    if (!track->sprite) track->color = MissingTrack;
    RectTransform* fillArea = UiKit::Fill(UiKit::Rect("fill area", area->transform(), UiKit::Center, {}, {}));
    // Trims the 32-unit slider area by 20, which leaves a fill 12 high, the same as the track.
    fillArea->sizeDelta = {0.0f, -20.0f};
    UiImage* fill = UiKit::Picture("slider_fill", fillArea->transform(), UiKit::Center, {}, {}, true, "");
    UiKit::Fill(fill->Rect());
    if (!fill->sprite) fill->color = MissingFill;
    RectTransform* handleArea = UiKit::Fill(UiKit::Rect("handle area", area->transform(), UiKit::Center, {}, {}));
    UiImage* handle = UiKit::Picture("slider_handle", handleArea->transform(), UiKit::Center, {}, {34.0f, 34.0f}, false, "");
    // The handle is small, and it must take pointer hits itself to be dragged.
    handle->raycastTarget = true;
    if (!handle->sprite) handle->color = MissingHandle;
    auto* slider = area->gameObject().AddComponent<::Slider>();
    // The slider is given the rects of the fill and handle, whose parent areas span the whole
    // track, so both share one range.
    slider->fillRect = fill->Rect();
    slider->handleRect = handle->Rect();
    slider->targetGraphic = handle;
    slider->minValue = min;
    slider->maxValue = max;
    slider->navigation = false;
    DigitText* value = DigitText::Make("value", row, LeftMiddle, {ValueX, 0.0f}, "small", 24.0f);
    // Placed exactly where the number stands; the row receives both through Bind and is the one to
    // choose between them.
    UiImage* off = UiKit::Picture("label_set_off", row, LeftMiddle, {ValueX, 0.0f}, {54.0f, 22.0f}, false, "OFF");
    auto r = std::make_unique<SliderRow>(field, [this] { Changed(); }, std::move(get), std::move(set), std::move(format));
    r->Bind(slider, value, off);
    // The map keeps a plain pointer while the page takes ownership on the next line. Moving the
    // unique_ptr or growing the vector does not move the row itself, so the pointer stays valid as
    // long as the row is in its page.
    rowsByField[field] = r.get();
    page.rows.push_back(std::move(r));
}

void SettingsMenu::AddToggle(Page& page, float pitch, const std::string& field, const std::string& label,
                             std::function<bool()> get, std::function<void(bool)> set) {
    Transform& row = RowBase(page, pitch, field, label);
    // Starts with the off picture whatever the setting is; the refresh on opening brings in the
    // real state.
    UiImage* img = UiKit::Picture("toggle_off", row, LeftMiddle, {ToggleX, 0.0f}, {80.0f, 32.0f}, true, "OFF");
    auto r = std::make_unique<ToggleRow>(field, [this] { Changed(); }, std::move(get), std::move(set));
    r->Bind(img, Clickable(img));
    rowsByField[field] = r.get();
    page.rows.push_back(std::move(r));
}

void SettingsMenu::AddStep(Page& page, float pitch, const std::string& field, const std::string& label,
                           std::vector<std::string> sprites, std::vector<std::string> words, std::function<int()> get,
                           std::function<void(int)> set) {
    Transform& row = RowBase(page, pitch, field, label);
    // Captures row by reference, which is fine because the lambda is used only inside this call.
    const auto stepButton = [&row](const std::string& sprite, const std::string& placeholder, float x) {
        return Clickable(UiKit::Picture(sprite, row, LeftMiddle, {x, 0.0f}, {40.0f, 40.0f}, false, placeholder));
    };
    // The first choice serves as the initial picture, with a fallback for empty lists. The word is
    // centred between the arrows: (728 + 1108) / 2 = 918. This has to come before the lists are
    // moved into the row below.
    UiImage* word = UiKit::Picture(sprites.empty() ? "label_set_off" : sprites[0], row, LeftMiddle, {918.0f, 0.0f},
                                   {200.0f, 26.0f}, false, words.empty() ? "" : words[0]);
    ::Button* left = stepButton("stepper_left", "<", 728.0f);
    ::Button* right = stepButton("stepper_right", ">", 1108.0f);
    auto r = std::make_unique<StepRow>(field, [this] { Changed(); }, std::move(sprites), std::move(words),
                                       std::move(get), std::move(set));
    r->Bind(word, left, right);
    rowsByField[field] = r.get();
    page.rows.push_back(std::move(r));
}

void SettingsMenu::BuildRows() {
    using F = float GameSettings::Data::*;
    using B = bool GameSettings::Data::*;
    // Getters and setters go through D() on every call, so a reset's fresh record is what they see.
    const auto slider = [this](Tab t, float pitch, const char* field, const char* label, float min, float max, F m,
                               std::string (*format)(float)) {
        // The member pointer is captured by value, so the stored functions outlive this call and
        // still name the right field.
        AddSlider(pages[static_cast<int>(t)], pitch, field, label, min, max, [m] { return D().*m; },
                  [m](float v) { D().*m = v; }, format);
    };
    const auto toggle = [this](Tab t, float pitch, const char* field, const char* label, B m) {
        AddToggle(pages[static_cast<int>(t)], pitch, field, label, [m] { return D().*m; },
                  [m](bool v) { D().*m = v; });
    };
    using GD = GameSettings::Data;

    // Written out rather than built with the helper because its setter rounds: a slider at 87.4
    // stores 87, matching the whole number shown.
    AddSlider(pages[0], 70, "fov", "label_set_field_of_view", 60, 110, [] { return D().fov; },
              [](float v) { D().fov = std::nearbyint(v); }, &Whole);
    slider(Tab::Camera, 70, "camDistance", "label_set_distance", 2.5f, 5.5f, &GD::camDistance, &F1);
    slider(Tab::Camera, 70, "camHeight", "label_set_height", 0.8f, 2.4f, &GD::camHeight, &F2);
    slider(Tab::Camera, 70, "camStiffness", "label_set_stiffness", 0, 1, &GD::camStiffness, &Pct);
    toggle(Tab::Camera, 70, "ballCamDefault", "label_set_ball_cam_at_start", &GD::ballCamDefault);

    // This tab has thirteen rows; at pitch 54 they take 702 units, where the 70 of the other tabs
    // would take 910.
    slider(Tab::Controls, 54, "steerSensitivity", "label_set_steering_sensitivity", 0.5f, 2, &GD::steerSensitivity, &F1);
    slider(Tab::Controls, 54, "deadzone", "label_set_dead_zone", 0, 0.4f, &GD::deadzone, &Pct);
    slider(Tab::Controls, 54, "responseCurve", "label_set_response_curve", 0, 1, &GD::responseCurve, &Pct);
    slider(Tab::Controls, 54, "steerSmoothing", "label_set_steer_smoothing", 0, 1, &GD::steerSmoothing, &Pct);
    slider(Tab::Controls, 54, "speedSteering", "label_set_speed_steering", 0, 1, &GD::speedSteering, &Pct);
    slider(Tab::Controls, 54, "counterSteer", "label_set_counter_steer_help", 0, 1, &GD::counterSteer, &OffOrPct);
    toggle(Tab::Controls, 54, "invertPitch", "label_set_invert_air_pitch", &GD::invertPitch);
    toggle(Tab::Controls, 54, "autoGas", "label_set_auto_gas", &GD::autoGas);
    toggle(Tab::Controls, 54, "leftHanded", "label_set_left_handed", &GD::leftHanded);
    slider(Tab::Controls, 54, "controlsSize", "label_set_button_size", 0.7f, 1.4f, &GD::controlsSize, &Pct);
    slider(Tab::Controls, 54, "controlsOpacity", "label_set_button_opacity", 0.15f, 1, &GD::controlsOpacity, &Pct);
    toggle(Tab::Controls, 54, "showTouch", "label_set_show_touch_controls", &GD::showTouch);
    toggle(Tab::Controls, 54, "vibration", "label_set_vibration", &GD::vibration);

    std::vector<std::string> qualitySprites, qualityWords;
    // A level named "High" would give the sprite "label_set_high" and the word "HIGH". The order
    // of the levels is kept, because the row's position is stored as the quality index.
    for (const QualitySettings::Level& level : QualitySettings::Levels()) {
        qualitySprites.push_back("label_set_" + Cased(level.name, false));
        qualityWords.push_back(Cased(level.name, true));
    }
    AddStep(pages[2], 70, "quality", "label_set_quality", std::move(qualitySprites), std::move(qualityWords),
            [] {
                const int q = D().quality;
                // A stored quality outside the list of levels falls back to the level in use, so
                // the row never gets a position it has no word for.
                return q >= 0 && q < QualitySettings::Count() ? q : QualitySettings::Current();
            },
            [](int i) { D().quality = i; });
    std::vector<std::string> fpsSprites, fpsWords;
    for (int fps : FrameRates) {
        fpsSprites.push_back(fmt::format("label_set_{}_fps", fps));
        fpsWords.push_back(fmt::format("{} FPS", fps));
    }
    AddStep(pages[2], 70, "targetFps", "label_set_frame_rate", std::move(fpsSprites), std::move(fpsWords),
            [] {
                for (size_t i = 0; i < FrameRates.size(); ++i)
                    if (FrameRates[i] == D().targetFps) return static_cast<int>(i);
                // A stored rate that is not in the list is shown as the first choice, 30, but the
                // setting itself stays as it is until the row is changed.
                return 0;
            },
            [](int i) { D().targetFps = FrameRates[static_cast<size_t>(i)]; });

    slider(Tab::Audio, 70, "master", "label_set_master", 0, 1, &GD::master, &Pct);
    slider(Tab::Audio, 70, "sfx", "label_set_effects", 0, 1, &GD::sfx, &Pct);
}

// ---- live preview ----

void SettingsMenu::BuildPreview(Transform& safe) {
    UiImage* panel = UiKit::Picture("panel_small", safe, UiKit::TopLeft, PreviewPos, PreviewSize, true, " ");
    preview = &panel->gameObject();
    UiKit::Picture("label_set_live_preview", panel->transform(), UiKit::Center, {0.0f, 168.0f}, {180.0f, 24.0f}, false,
                   std::nullopt);
    UiImage* screen = UiKit::Picture("loading_arena_background", panel->transform(), UiKit::Center, {0.0f, -14.0f},
                                     ScreenSize, false, " ");
    previewScreen = screen->Rect();
    RectTransform* controls = UiKit::Fill(UiKit::Rect("CONTROLS", screen->transform(), UiKit::Center, {}, {}));
    auto* group = controls->gameObject().AddComponent<CanvasGroup>();
    // The preview is for looking at only, so its pictures must not take pointer hits.
    group->blocksRaycasts = false;
    previewGroup = group;
    // Position and size here are provisional; RefreshPreview sets the real ones. Place finds these
    // pictures by sprite name, so their object names have to match.
    for (const char* sprite : PreviewControls)
        UiKit::Picture(sprite, controls->transform(), UiKit::Center, {}, {10.0f, 10.0f}, false, "");
}

void SettingsMenu::PreviewPlace(const std::string& n, float k, bool leftHanded, Vector2& at, float& size) {
    // The sums below use a 1920 by 1080 layout measured from its centre, hence 960 and 540, and
    // are then scaled down to the preview. The factor k scales both the size of a control and its
    // distance from the screen edges.
    const float z = PreviewScale;
    const float side = leftHanded ? -1.0f : 1.0f;
    // A name with no branch below keeps this zero place and size.
    at = {};
    size = 0.0f;
    if (n == "stick_base_idle" || n == "stick_knob_idle") {
        // The minus sign puts the stick on the opposite side from the buttons. Base and knob share
        // a centre and differ only in size.
        at = {-side * z * (960.0f - 300.0f * k), z * (300.0f * k - 540.0f)};
        size = (n == "stick_base_idle" ? 260.0f : 110.0f) * k * z;
    } else if (n == "btn_jump_normal") {
        // Before scaling, k = 1 gives x = 710, y = -310 and size 230. At k = 1.4 it is x = 610, y
        // = -218 and size 322; left-handed turns x to -610.
        at = {side * z * (960.0f - 250.0f * k), z * (230.0f * k - 540.0f)};
        size = 230.0f * k * z;
    } else if (n == "btn_boost_normal") {
        at = {side * z * (960.0f - 240.0f * k), z * (470.0f * k - 540.0f)};
        size = 170.0f * k * z;
    } else if (n == "btn_drift_normal") {
        at = {side * z * (960.0f - 480.0f * k), z * (170.0f * k - 540.0f)};
        size = 150.0f * k * z;
    } else if (n == "btn_cam_normal") {
        // Measured down from the top edge, unlike the others: at k = 1 it lies 290 above the
        // centre.
        at = {side * z * (960.0f - 130.0f * k), z * (540.0f - 250.0f * k)};
        size = 110.0f * k * z;
    }
}

void SettingsMenu::RefreshPreview() {
    CanvasGroup* group = previewGroup.Get();
    // The preview is built late in Awake and can be destroyed before the menu, so a refresh
    // without it does nothing.
    if (!group) return;
    const GameSettings::Data& s = D();
    group->gameObject().SetActive(s.showTouch);
    group->alpha = s.controlsOpacity;
    for (const char* sprite : PreviewControls) {
        Vector2 at;
        float size = 0.0f;
        PreviewPlace(sprite, s.controlsSize, s.leftHanded, at, size);
        Place(sprite, at, size);
    }
}

void SettingsMenu::Place(const std::string& n, Vector2 at, float size) {
    CanvasGroup* group = previewGroup.Get();
    // Both a missing group and a picture that was not found end here without effect.
    Transform* t = group ? group->transform().FindPath(n) : nullptr;
    if (!t) return;
    if (auto* r = t->gameObject().GetComponent<RectTransform>()) {
        r->anchoredPosition = at;
        r->sizeDelta = {size, size};
    }
    // The tint applies only where the art is missing; real sprites keep their own colours.
    if (auto* img = t->gameObject().GetComponent<UiImage>(); img && !img->sprite) img->color = MissingControl;
}

bool SettingsMenu::PreviewShows(const std::string& sprite, Vector2& pos, float& size) const {
    pos = {};
    size = 0.0f;
    const CanvasGroup* group = previewGroup.Get();
    Transform* t = group ? group->transform().FindPath(sprite) : nullptr;
    const RectTransform* r = t ? t->gameObject().GetComponent<RectTransform>() : nullptr;
    // Returns with the outputs at zero when the picture does not exist.
    if (!r) return false;
    pos = r->anchoredPosition;
    // Place sets width and height alike, so one of them is enough.
    size = r->sizeDelta.x;
    // Position and size are filled in even when the answer is false, as with the menu closed,
    // another tab open or touch controls switched off.
    return group->gameObject().ActiveInHierarchy();
}

float SettingsMenu::PreviewAlpha() const {
    const CanvasGroup* group = previewGroup.Get();
    // Gives the opacity last set on the group, whether or not the preview is visible at the
    // moment.
    return group ? group->alpha : 0.0f;
}
