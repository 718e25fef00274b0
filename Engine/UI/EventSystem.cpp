/*
 * Turns the input layer's pointer events into calls on UI handlers, from a hook in the frame
 * loop's input stage. For each event it finds the topmost graphic under the pointer, climbs to the
 * nearest object with a fitting handler and runs it. State kept per pointer links a press to the
 * moves and the release that follow. Several systems may be enabled, but only the current one
 * acts.
 */
#include "Engine/UI/EventSystem.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/HookCall.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/PointerHandlers.h"

#include <algorithm>

namespace {
Handle<EventSystem> current;
/// After the input layer's own hook (order 0), before anything of the frame's updates.
constexpr int HookOrder = 100;

// Calls every active component of go that implements H, and returns whether there was one. The
// answer is set before the guarded call, so it does not depend on how the handler ends.
template <class H, class F> bool Run(GameObject& go, F&& call) {
    bool any = false;
    // A snapshot: a handler may add components to its object.
    std::vector<Component*> list;
    for (const auto& c : go.Components())
        list.push_back(c.get());
    for (Component* c : list) {
        // Checked at each component's turn, so one that an earlier handler disabled is passed
        // over.
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) {
            any = true;
            Guarded([&] { call(*h); }, "UI handler on {}", go.Name());
        }
    }
    return any;
}

// Applies the same filter as Run, so an object that HandlerFor picks has something for Execute to
// call.
template <class H> bool Has(const GameObject& go) {
    for (const auto& c : go.Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

bool HasHandler(const GameObject& go, EventSystem::EventKind kind) {
    using K = EventSystem::EventKind;
    switch (kind) {
    case K::PointerDown:
        return Has<IPointerDownHandler>(go);
    case K::PointerUp:
        return Has<IPointerUpHandler>(go);
    case K::PointerClick:
        return Has<IPointerClickHandler>(go);
    case K::InitializePotentialDrag:
        return Has<IInitializePotentialDragHandler>(go);
    case K::Drag:
        return Has<IDragHandler>(go);
    }
    return false;
}
} // namespace

EventSystem* EventSystem::Current() {
    return current.Get();
}

// Prefers the current system, then one that exists without being current, and creates one only
// when neither is found. An idle system is returned as it is, without being enabled.
EventSystem* EventSystem::Ensure() {
    if (EventSystem* live = Current()) return live;
    if (EventSystem* idle = SceneManager::FindObjectOfType<EventSystem>(true)) return idle;
    GameObject* go = GameObject::Create("EventSystem");
    auto* made = go->AddComponent<EventSystem>();
    GameObject::DontDestroyOnLoad(go);
    return made;
}

EventSystem::~EventSystem() {
    // Objects deleted at shutdown get no OnDisable: the hook must not outlive this.
    if (hook) FrameLoop::RemoveHook(hook);
}

// The first system enabled becomes current. Later ones add their hook too, but Frame returns at
// once for them until OnDisable hands the role over.
void EventSystem::OnEnable() {
    if (!current) current = this;
    hook = FrameLoop::AddHook(
        FrameLoop::Stage::Input, [this](float) { Frame(); }, HookOrder);
}

void EventSystem::OnDisable() {
    FrameLoop::RemoveHook(hook);
    // Zero tells the destructor that the hook is already gone.
    hook = 0;
    // Presses in progress are forgotten, so their release will send neither an up nor a click.
    pointers.clear();
    if (current.Get() != this) return;
    current = nullptr;
    for (EventSystem* other : SceneManager::FindObjectsOfType<EventSystem>())
        if (other != this) {
            current = other;
            break;
        }
}

void EventSystem::Frame() {
    if (current.Get() != this) return;
    for (const PointerEvent& e : Input::PointerEvents())
        Process(e);
    // The mouse hovers without moving while the UI changes under it.
    for (PointerEventData& p : pointers)
        if (p.pointerId == PointerEvent::MouseId) p.hit = TopHit(p.position);
}

// Lists what lies under a screen point, topmost first. Canvases and their nodes come in draw
// order, so both are walked backwards: what is drawn last covers the rest.
void EventSystem::RaycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    // Shared between calls to reuse its memory, and therefore cleared for each canvas.
    static std::vector<Canvas::Node> nodes;
    const std::vector<Canvas*> canvases = Canvas::Sorted();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->Raycastable()) continue;
        nodes.clear();
        canvas->Collect(Display::Width(), Display::Height(), nodes);
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
            if (n->graphic->raycastTarget && n->blocksRaycasts && n->placement.ScreenRect().Contains(screen))
                out.push_back({&n->graphic->gameObject(), n->graphic, canvas});
    }
}

std::vector<EventSystem::RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
    std::vector<RaycastResult> out;
    RaycastAll(screen, out);
    return out;
}

// Overwrites the shared hits buffer, so nothing may rely on its contents across calls.
GameObject* EventSystem::TopHit(Vector2 screen) const {
    RaycastAll(screen, hits);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* p = Pointer(pointerId);
    return p && p->hit;
}

const PointerEventData* EventSystem::Pointer(int pointerId) const {
    for (const PointerEventData& p : pointers)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

// Adds a fresh entry the first time an id is seen, which is how a new finger gets its state.
PointerEventData& EventSystem::State(int pointerId) {
    for (PointerEventData& p : pointers)
        if (p.pointerId == pointerId) return p;
    pointers.push_back({});
    pointers.back().pointerId = pointerId;
    return pointers.back();
}

// The search includes start itself, so a press on a label inside a button finds the button.
// Objects being destroyed are passed over, but the climb goes on through their parents.
GameObject* EventSystem::HandlerFor(GameObject* start, EventKind kind) {
    for (GameObject* go = start; go; go = go->transform().Parent() ? &go->transform().Parent()->gameObject() : nullptr)
        if (!go->IsDestroying() && HasHandler(*go, kind)) return go;
    return nullptr;
}

bool EventSystem::Execute(GameObject* target, EventKind kind, PointerEventData& e) {
    if (!target || target->IsDestroying()) return false;
    switch (kind) {
    case EventKind::PointerDown:
        return Run<IPointerDownHandler>(*target, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    case EventKind::PointerUp:
        return Run<IPointerUpHandler>(*target, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    case EventKind::PointerClick:
        return Run<IPointerClickHandler>(*target, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    case EventKind::InitializePotentialDrag:
        return Run<IInitializePotentialDragHandler>(
            *target, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    case EventKind::Drag:
        return Run<IDragHandler>(*target, [&](IDragHandler& h) { h.OnDrag(e); });
    }
    return false;
}

void EventSystem::Process(const PointerEvent& ev) {
    // A copy of the state for the handlers: one may feed another event, which may grow the list.
    PointerEventData d = State(ev.pointerId);
    // The movement since this pointer's previous event, so it must be taken before position is
    // overwritten.
    d.delta = ev.position - d.position;
    d.position = ev.position;
    d.hit = TopHit(ev.position);
    GameObject* hit = d.hit.Get();
    switch (ev.phase) {
    case PointerPhase::Down: {
        d.pressPosition = ev.position;
        // A finger that has just landed has no real earlier position to measure from.
        d.delta = {};
        d.pressed = true;
        d.dragging = false;
        d.useDragThreshold = true;
        d.eligibleForClick = true;
        // An object with only a click handler still becomes the press target, or it could never be
        // clicked. A down handler anywhere up the chain is preferred to it.
        GameObject* press = HandlerFor(hit, EventKind::PointerDown);
        if (press)
            Execute(press, EventKind::PointerDown, d);
        else
            press = HandlerFor(hit, EventKind::PointerClick);
        d.pointerPress = press;
        // Looked up apart from the press target, so a button inside a draggable list can take the
        // press while the list takes the drag.
        d.pointerDrag = HandlerFor(hit, EventKind::Drag);
        // A click on the UI is the UI's, not also the mouse button's binding.
        if (ev.pointerId == PointerEvent::MouseId) Input::Devices().mouse.leftOnUi = hit != nullptr;
        // The handler gets d itself, so if it clears useDragThreshold, the next move starts the
        // drag at once.
        if (GameObject* drag = d.pointerDrag.Get()) Execute(drag, EventKind::InitializePotentialDrag, d);
        break;
    }
    case PointerPhase::Move: {
        GameObject* drag = d.pointerDrag.Get();
        // Without a press or a drag target, a move only updates the position and the hit.
        if (!d.pressed || !drag) break;
        if (!d.dragging) {
            // The straight distance from the press, not the path length. With a threshold of 10,
            // moving from (100, 100) to (106, 108) covers exactly 10 and starts the drag.
            const float travelled = (ev.position - d.pressPosition).Magnitude();
            if (!d.useDragThreshold || travelled >= pixelDragThreshold) {
                d.dragging = true;
                // Dragging something else than what took the press ends the press: no click.
                if (GameObject* press = d.pointerPress.Get(); press && press != drag) {
                    // The pressed object gets its up now, since clearing pointerPress means the
                    // real release will no longer reach it.
                    Execute(press, EventKind::PointerUp, d);
                    d.eligibleForClick = false;
                    d.pointerPress = nullptr;
                }
            }
        }
        // The move that crosses the threshold already sends a drag, with the delta of that one
        // event.
        if (d.dragging) Execute(drag, EventKind::Drag, d);
        break;
    }
    case PointerPhase::Up: {
        // A release without a known press sends nothing, for instance when the list was cleared in
        // between.
        if (!d.pressed) break;
        GameObject* press = d.pointerPress.Get();
        // The up goes to the object that was pressed, wherever the pointer is now.
        if (press) Execute(press, EventKind::PointerUp, d);
        // A click also needs the release to lead back to the same object. Sliding from a button to
        // its neighbour gives none; ending on another child of the same button does.
        if (press && d.eligibleForClick && HandlerFor(hit, EventKind::PointerClick) == press)
            Execute(press, EventKind::PointerClick, d);
        // Cleared only after the calls above, so the up and click handlers still see whether the
        // pointer was dragging.
        d.pressed = false;
        d.dragging = false;
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.pointerDrag = nullptr;
        break;
    }
    }
    // Fingers are gone once lifted; the mouse stays to hover.
    if (ev.phase == PointerPhase::Up && ev.pointerId != PointerEvent::MouseId)
        std::erase_if(pointers, [&](const PointerEventData& p) { return p.pointerId == ev.pointerId; });
    else
        State(ev.pointerId) = d;
}
