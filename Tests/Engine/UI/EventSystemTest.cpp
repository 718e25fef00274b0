/*
 * Feeds pointer input into the UI event system and checks which objects receive it. The fixture
 * makes a fresh event system for each test. Tests queue events at canvas positions through Pointer
 * or TapAt, and a following frame lets the event system turn them into handler calls, clicks,
 * drags and tints. Recorder components write their calls into one shared journal, so the order
 * between objects can be compared as well as the calls themselves. The last two tests start one
 * step earlier, with raw SDL events handed to SdlInput, which has to be open and know the screen
 * size first.
 */
#include "Engine/Input/InputAction.h"
#include "Engine/Input/SdlInput.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/PointerHandlers.h"
#include "Engine/UI/Slider.h"
#include "Tests/Engine/UI/UiFixture.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {
// Lives at file scope so that several recorders write into one sequence; it outlasts a test, so
// SetUp empties it.
std::vector<std::string> journal;

/// Writes each event it gets into the journal.
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    void OnPointerDown(PointerEventData&) override { journal.push_back(gameObject().Name() + " down"); }
    void OnPointerUp(PointerEventData&) override { journal.push_back(gameObject().Name() + " up"); }
    void OnPointerClick(PointerEventData&) override { journal.push_back(gameObject().Name() + " click"); }
};

// Gives the name of the frontmost hit at a screen pixel, since RaycastAll lists hits front to
// back. An empty string means that nothing was hit.
std::string TopName(Vector2 screen) {
    const auto hits = EventSystem::RaycastAll(screen);
    return hits.empty() ? "" : hits.front().gameObject->Name();
}
} // namespace

class EventSystemTest : public UiTest {
protected:
    void SetUp() override {
        // Has to come first: it creates the scene in which the event system's object is then made.
        UiTest::SetUp();
        journal.clear();
        events = MakeEventSystem();
    }
    // Belongs to its game object; the fixture only keeps a pointer to it for queries.
    EventSystem* events = nullptr;
};

TEST_F(EventSystemTest, RayCastOrderAcrossCanvasesFollowsSortOrderThenCreation) {
    Canvas* high = MakeCanvas("HIGH", 30);
    Canvas* low = MakeCanvas("LOW", 10);
    Canvas* tieFirst = MakeCanvas("TIE_A", 20);
    Canvas* tieSecond = MakeCanvas("TIE_B", 20);
    // Each canvas gets a box bearing its own name, centred like the others, so the one point (0,
    // 0) lies over them all.
    for (Canvas* c : {high, low, tieFirst, tieSecond})
        Box(c->gameObject().Name().c_str(), c->transform(), {}, {100, 100});
    // These two follow LOW's own box as siblings, so within LOW the hits must come out reversed:
    // over, under, LOW.
    UiImage* under = Box("under", low->transform(), {}, {100, 100});
    UiImage* over = Box("over", low->transform(), {}, {100, 100}); // later sibling draws over
    (void)under;
    (void)over;

    std::vector<std::string> names;
    for (const auto& h : EventSystem::RaycastAll(ToScreen({0, 0})))
        names.push_back(h.gameObject->Name());
    // Order 30 comes first, then the two canvases of order 20 with the later created one in front,
    // then the boxes of order 10.
    EXPECT_EQ(names, (std::vector<std::string>{"HIGH", "TIE_B", "TIE_A", "over", "under", "LOW"}));
    EXPECT_EQ(Canvas::Sorted().back(), high) << "draw order is the reverse";

    high->SetEnabled(false);
    EXPECT_EQ(TopName(ToScreen({0, 0})), "TIE_B") << "a disabled canvas takes no pointer";
    // Only the raycaster goes, the canvas stays enabled. No frame runs before the next raycast, so
    // the removal has to count at once.
    GameObject::Destroy(tieSecond->gameObject().GetComponent<GraphicRaycaster>());
    EXPECT_EQ(TopName(ToScreen({0, 0})), "TIE_A") << "nor does one without a raycaster";
}

TEST_F(EventSystemTest, NonBlockingGroupsAndNonTargetsLetTouchesThrough) {
    Canvas* back = MakeCanvas("BACK", 0);
    Canvas* front = MakeCanvas("FRONT", 10);
    Box("target", back->transform(), {}, {200, 200});
    UiImage* banner = Box("banner", front->transform(), {}, {200, 200});
    // The group sits on the banner alone. Its child picture has no group of its own, so the child
    // must inherit the setting for the touch to reach "target".
    banner->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Box("banner picture", banner->transform(), {}, {200, 200});
    UiImage* label = Box("label", front->transform(), {}, {200, 200});
    // Unlike a group, this flag takes just this one graphic out of the raycast.
    label->raycastTarget = false;
    // Spans x 250 to 350, clear of the other boxes that end at x 100, so nothing else can answer
    // for it.
    UiImage* transparent = Box("clear", front->transform(), {300, 0}, {100, 100});
    transparent->color = Color::Clear();

    EXPECT_EQ(TopName(ToScreen({0, 0})), "target");
    EXPECT_EQ(TopName(ToScreen({300, 0})), "clear") << "alpha never decides a hit";
    transparent->gameObject().SetActive(false);
    EXPECT_EQ(TopName(ToScreen({300, 0})), "");
}

TEST_F(EventSystemTest, AVeilWithoutHandlerSwallowsATapMeantForTheButtonBelow) {
    Canvas* menus = MakeCanvas("MENUS", 10);
    Canvas* popup = MakeCanvas("POPUP", 40);
    UiImage* img = Box("BTN play", menus->transform(), {}, {300, 100});
    int clicks = 0;
    // The listener captures the local counter by reference, so the button must not be clicked
    // after this test's scope ends.
    img->gameObject().AddComponent<Button>()->AddListener([&] { ++clicks; });
    TapAt({0, 0});
    EXPECT_EQ(clicks, 1);

    // Covers the whole 1920x1080 canvas at order 40, above the button's 10. It has no handler, so
    // the tap must end there instead of falling through to the next hit.
    UiImage* veil = Box("veil", popup->transform(), {}, {1920, 1080});
    TapAt({0, 0});
    EXPECT_EQ(clicks, 1) << "the veil took it";
    EXPECT_TRUE(events->IsPointerOverGameObject(PointerEvent::MouseId) == false);
    // Deactivating the canvas object takes the veil beneath it out of the raycast too.
    popup->gameObject().SetActive(false);
    TapAt({0, 0});
    EXPECT_EQ(clicks, 2);
    (void)veil;
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverTheObjectThatTookThePress) {
    Canvas* c = MakeCanvas("C", 0);
    UiImage* a = Box("A", c->transform(), {-200, 0}, {100, 100});
    UiImage* b = Box("B", c->transform(), {200, 0}, {100, 100});
    a->gameObject().AddComponent<Recorder>();
    b->gameObject().AddComponent<Recorder>();
    // Lies over A's centre, so the presses at (-200, 0) below hit this child first and reach A
    // only through its parent link.
    UiImage* child = Box("A child", a->transform(), {}, {50, 50});
    (void)child;

    Pointer(3, PointerPhase::Down, {-200, 0});
    Frames(1);
    EXPECT_TRUE(events->IsPointerOverGameObject(3));
    // Move and release are queued for the same frame, so the event system must work through the
    // queue in order. A still gets the up, because it took the press.
    Pointer(3, PointerPhase::Move, {200, 0});
    Pointer(3, PointerPhase::Up, {200, 0});
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A down", "A up"})) << "released over B: no click";
    EXPECT_FALSE(events->IsPointerOverGameObject(3)) << "a lifted finger is over nothing";

    journal.clear();
    TapAt({-200, 0}, 4); // hits the child, which has no handler: bubbles up to A
    EXPECT_EQ(journal, (std::vector<std::string>{"A down", "A up", "A click"}));

    journal.clear();
    // Both fingers are down at once and lift in the opposite order. A single remembered press
    // would be overwritten by B's and lose A's click.
    Pointer(1, PointerPhase::Down, {-200, 0});
    Pointer(2, PointerPhase::Down, {200, 0});
    Frames(1);
    Pointer(2, PointerPhase::Up, {200, 0});
    Pointer(1, PointerPhase::Up, {-200, 0});
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A down", "B down", "B up", "B click", "A up", "A click"}))
        << "each finger keeps its own press";
}

TEST_F(EventSystemTest, ButtonsRespectInteractableAndGroupsButInvokeClickDoesNot) {
    Canvas* c = MakeCanvas("C", 0);
    UiImage* img = Box("BTN", c->transform(), {}, {300, 100});
    auto* button = img->gameObject().AddComponent<Button>();
    // The state colours are applied to this graphic, which is why the tint is read from img below.
    button->targetGraphic = img;
    int clicks = 0;
    button->AddListener([&] { ++clicks; });
    button->SetInteractable(false);
    TapAt({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(img->Tint(), button->colors.disabled);
    // Calls the listeners directly, past the interactable check that has just stopped the tap.
    button->InvokeClick();
    EXPECT_EQ(clicks, 1) << "the lab's direct invoke";
    button->SetInteractable(true);
    // Added to the canvas, an ancestor of the button, so the button has to look up the hierarchy
    // and not just at its own flag.
    auto* group = c->gameObject().AddComponent<CanvasGroup>();
    group->interactable = false;
    TapAt({0, 0});
    EXPECT_EQ(clicks, 1);
    group->interactable = true;
    // Press and release get separate frames so that the pressed tint can be seen in between.
    Pointer(0, PointerPhase::Down, {0, 0});
    Frames(1);
    EXPECT_EQ(img->Tint(), button->colors.pressed);
    Pointer(0, PointerPhase::Up, {0, 0});
    Frames(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(img->Tint(), button->colors.normal);
}

TEST_F(EventSystemTest, SliderHandleDragKeepsItsOffsetAndSetWithoutNotifyStaysQuiet) {
    Canvas* c = MakeCanvas("C", 0);
    // A 400-unit track centred on the canvas, its handle area over it, a 40-unit handle.
    GameObject* sliderGo = GameObject::Create("SLIDER");
    sliderGo->transform().SetParent(&c->transform(), false);
    auto* sr = sliderGo->AddComponent<RectTransform>();
    sr->sizeDelta = {400, 40};
    UiImage* area = Box("handle area", sliderGo->transform(), {}, {});
    // Otherwise the area, which covers the track, could take presses meant for what lies behind
    // it.
    area->raycastTarget = false;
    area->Rect()->anchorMin = {0, 0};
    area->Rect()->anchorMax = {1, 1};
    // With anchors from 0 to 1, a zero size delta means exactly the parent's size: 400x40.
    area->Rect()->sizeDelta = {};
    UiImage* handle = Box("handle", area->transform(), {}, {40, 40});
    auto* slider = sliderGo->AddComponent<Slider>();
    slider->handleRect = handle->Rect();
    slider->targetGraphic = handle;
    slider->minValue = 0;
    slider->maxValue = 100;
    std::vector<float> changes;
    slider->AddListener([&](float v) { changes.push_back(v); });

    slider->SetValueWithoutNotify(50);
    EXPECT_TRUE(changes.empty());
    EXPECT_FLOAT_EQ(slider->Value(), 50);
    // The handle is placed by its anchor as a fraction of the range: 50 of 0 to 100 gives 0.5.
    EXPECT_FLOAT_EQ(handle->Rect()->anchorMin.x, 0.5f);

    // Press 10 units right of the handle's centre: the value stays, then follows the drag by the offset.
    Pointer(0, PointerPhase::Down, {10, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 50) << "a press on the handle does not jump";
    Pointer(0, PointerPhase::Move, {110, 0}); // first movement drags: no threshold
    Frames(1);
    // From 10 to 110 is 100 of the track's 400 units, a quarter of the range, so 50 becomes 75.
    // Without the kept offset the handle's centre would go to 110 and give 77.5.
    EXPECT_NEAR(slider->Value(), 75.0f, 1e-3f);
    Pointer(0, PointerPhase::Move, {1000, 0});
    Pointer(0, PointerPhase::Up, {1000, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 100) << "clamped";
    // One change to 75 and one to 100; the silent set, the press and the release add none.
    ASSERT_EQ(changes.size(), 2u);

    // A press on the track beside the handle jumps there.
    sliderGo->AddComponent<UiImage>();
    // The slider object has an image only from here on, so the track itself can now be hit. The
    // handle stands at the right end, and -200 is the left end, hence the value 0.
    TapAt({-200, 0});
    EXPECT_NEAR(slider->Value(), 0.0f, 1e-3f);
    slider->SetValue(0);
    EXPECT_EQ(changes.size(), 3u) << "no change, no event";
    slider->SetValue(-5);
    EXPECT_EQ(changes.size(), 3u) << "clamped to the same value";
}

TEST_F(EventSystemTest, SynthesisedEventsRunOnTheGivenObjectOnly) {
    Canvas* c = MakeCanvas("C", 0);
    UiImage* parent = Box("PARENT", c->transform(), {}, {100, 100});
    parent->gameObject().AddComponent<Recorder>();
    UiImage* child = Box("CHILD", parent->transform(), {}, {100, 100});
    // Filled by hand and passed straight to Execute, so neither the queue nor a frame is involved.
    PointerEventData e;
    e.pointerId = 7;
    EXPECT_FALSE(EventSystem::Execute(&child->gameObject(), EventSystem::EventKind::PointerDown, e));
    EXPECT_TRUE(journal.empty()) << "no bubbling";
    EXPECT_TRUE(EventSystem::Execute(&parent->gameObject(), EventSystem::EventKind::PointerDown, e));
    EXPECT_EQ(journal, (std::vector<std::string>{"PARENT down"}));
    // In contrast to Execute, HandlerFor does climb the parents until it finds an object with a
    // fitting handler.
    EXPECT_EQ(EventSystem::HandlerFor(&child->gameObject(), EventSystem::EventKind::PointerClick),
              &parent->gameObject());
}

// SDL's own events through the platform adapter: window points flipped to the bottom-left origin, each
// finger its own pointer, a synthesised mouse click from a touch ignored.
TEST_F(EventSystemTest, SdlMouseAndFingersReachTheButtonsWhereTheyAreDrawn) {
    ASSERT_TRUE(SdlInput::Open());
    // Must match the display's size: it sets the height for flipping y and the scale for finger
    // positions, which SDL gives as fractions from 0 to 1.
    SdlInput::SetScreenSize(1920, 1080);
    Canvas* c = MakeCanvas("C", 0);
    UiImage* top = Box("TOP", c->transform(), {0, 400}, {200, 100}); // near the top of the screen
    int clicks = 0;
    top->gameObject().AddComponent<Button>()->AddListener([&] { ++clicks; });
    // The last argument names the source device; SDL_TOUCH_MOUSEID marks a mouse event that SDL
    // derived from a touch.
    const auto mouse = [](bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SdlInput::HandleEvent(e);
    };
    const auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // Touch and finger ids stay the same between calls, so that down and up pair up as one
        // finger.
        e.tfinger.touchId = 5;
        e.tfinger.fingerId = 9;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SdlInput::HandleEvent(e);
    };
    // SDL counts y down from the top: 140 px from the top is canvas y 400.
    mouse(true, 960, 140);
    Frames(1);
    mouse(false, 960, 140);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // 940 px from the top is canvas y -400. The button would be hit here if y were not flipped.
    mouse(true, 960, 1080 - 140);
    mouse(false, 960, 1080 - 140);
    Frames(1);
    EXPECT_EQ(clicks, 1) << "the mirrored place is empty";
    // 0.5 of 1920 is x 960 and 140/1080 of the height is y 140, the same point as the first mouse
    // click.
    finger(SDL_FINGERDOWN, 0.5f, 140.0f / 1080.0f);
    mouse(true, 960, 140, SDL_TOUCH_MOUSEID);
    Frames(1);
    finger(SDL_FINGERUP, 0.5f, 140.0f / 1080.0f);
    mouse(false, 960, 140, SDL_TOUCH_MOUSEID);
    Frames(1);
    EXPECT_EQ(clicks, 2) << "one tap, one click: the mouse copy of the touch is dropped";
    SdlInput::Close();
}

// A click on a UI graphic belongs to the UI: a binding to the mouse button reads it as up, so that
// the same click does not also drive the game; off the UI the button counts as ever.
TEST_F(EventSystemTest, AMousePressOnTheUiIsNotTheMouseButtonsBinding) {
    ASSERT_TRUE(SdlInput::Open());
    SdlInput::SetScreenSize(1920, 1080);
    Canvas* c = MakeCanvas("C", 0);
    // Covers screen x 860 to 1060 and y 440 to 640, so (960, 540) is on it and (100, 100) is not.
    Box("PANEL", c->transform(), {0, 0}, {200, 200})->raycastTarget = true;
    InputAction button{"boost", "<Mouse>/leftButton"};
    button.Enable();
    const auto mouse = [](bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SdlInput::HandleEvent(e);
        // Runs a frame per event, so the action and the device can be read right after each call.
        Frames(1);
    };
    mouse(true, 960, 540);
    EXPECT_FALSE(button.IsPressed()) << "on the panel";
    EXPECT_TRUE(Input::Devices().mouse.IsDown(MouseButton::Left)) << "the device itself is held";
    // Released first, so that the press off the panel is a new one and not the held one moved
    // away.
    mouse(false, 960, 540);
    mouse(true, 100, 100);
    EXPECT_TRUE(button.IsPressed()) << "off the UI";
    mouse(false, 100, 100);
    EXPECT_FALSE(button.IsPressed());
    SdlInput::Close();
}
