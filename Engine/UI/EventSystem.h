#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Input/InputDevices.h"
#include "Engine/UI/PointerEventData.h"

#include <vector>

class Canvas;
class GameObject;
class Graphic;

/// Turns the input layer's pointer events (the mouse and every finger, each with its own pointer id) into
/// UI events. A press goes to the first object up the tree from the topmost hit that takes pointer-down
/// (else the one that takes clicks); a release over the same click target clicks it. Drags go to the
/// first drag handler up the tree, after the drag threshold unless switched off at the press. The
/// current event system does this in the frame's input stage, after the devices are read and before any
/// Update, so every screen sees the UI's answer to this frame's touches.
class EventSystem : public Component {
public:
    enum class EventKind { PointerDown, PointerUp, PointerClick, InitializePotentialDrag, Drag };

    struct RaycastResult {
        GameObject* gameObject = nullptr;
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
    };

    /// pixels a press must travel before it drags
    float pixelDragThreshold = 10.0f;

    /// The event system that handles input; nullptr when none is live.
    static EventSystem* Current();
    /// Makes the one event system, on a root object "EventSystem" kept across scene loads (so that a
    /// screen that outlives its scene still hears pointers), unless one exists; returns it.
    static EventSystem* Ensure();

    /// Every hit-able graphic under a screen point, topmost first: canvases from the top of the draw
    /// order (those that take pointers), within each the graphics in reverse draw order; only active,
    /// enabled ray-cast targets whose rectangle holds the point and that no canvas group shields.
    static void RaycastAll(Vector2 screen, std::vector<RaycastResult>& out);
    static std::vector<RaycastResult> RaycastAll(Vector2 screen);
    /// The pointer (mouse -1 or a finger) is over a UI object now.
    bool IsPointerOverGameObject(int pointerId = PointerEvent::MouseId) const;
    /// A synthesised event: runs the handlers of that kind on that object alone (no bubbling). True when
    /// one ran.
    static bool Execute(GameObject* target, EventKind kind, PointerEventData& e);
    /// The first object from start up the tree with an active handler of that kind; nullptr when none.
    static GameObject* HandlerFor(GameObject* start, EventKind kind);

    /// Feeds one pointer event (the frame hook feeds the input layer's).
    void Process(const PointerEvent& e);
    /// The state of a pointer known to the system; nullptr when none.
    const PointerEventData* Pointer(int pointerId) const;

    ~EventSystem() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData& State(int pointerId);
    GameObject* TopHit(Vector2 screen) const;
    void Frame();

    std::vector<PointerEventData> pointers;
    int hook = 0;
    mutable std::vector<RaycastResult> hits;
};
