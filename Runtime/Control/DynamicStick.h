#pragma once
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Input/OnScreenControl.h"
#include "Engine/UI/PointerHandlers.h"

#include <limits>
#include <vector>

class Graphic;
class RectTransform;

/// The touch overlay's steering stick: a UI handler on a transparent catch area that takes at most one
/// finger, turns its position into a value of length at most 1 and writes it to the virtual gamepad's
/// left stick. It also places and fades its own pictures (base and ring at the centre, the knob pushed
/// out by the value). Positions are canvas units of the area rect (origin at its centre, y up).
class DynamicStick : public OnScreenControl,
                     public IInitializePotentialDragHandler,
                     public IPointerDownHandler,
                     public IDragHandler,
                     public IPointerUpHandler {
public:
    /// resting alpha of a floating-centre stick
    static constexpr float IdleAlpha = 0.35f;
    /// resting alpha of a fixed-centre stick
    static constexpr float FixedIdleAlpha = 0.6f;
    /// full fade in while held, and full fade out after a release (s)
    static constexpr float FadeIn = 0.06f;
    static constexpr float FadeOut = 0.12f;
    /// Finger when no pointer owns the stick
    static constexpr int NoFinger = std::numeric_limits<int>::min();
    static constexpr const char* DefaultPath = "<Gamepad>/leftStick";

    DynamicStick();
    ~DynamicStick() override;

    // Set up by the overlay when it builds the stick
    /// the rect whose local units the stick works in (the overlay canvas)
    Handle<RectTransform> area;
    /// pictures that sit at the stick's centre (base, ring)
    std::vector<Handle<RectTransform>> baseParts;
    Handle<RectTransform> knob;
    /// the pictures whose alpha the stick drives, and a factor for each
    std::vector<Handle<Graphic>> images;
    std::vector<float> mul;
    /// rest position of the centre (canvas units)
    Vector2 home;
    /// finger travel for full deflection (canvas units); 0 or less gives no value at all
    float range = 110.0f;
    /// the centre stays at home; otherwise it starts where the finger lands and is pulled after it
    bool fixedCentre = true;
    /// a fixed-centre stick takes only touches this close to home (canvas units, edge included)
    float zoneRadius = 230.0f;

    int Finger() const { return finger; }
    /// the current centre (canvas units)
    Vector2 Origin() const { return origin; }
    /// the current value, length at most 1
    Vector2 Value() const { return value; }
    /// Idle: nobody touches it and the pictures rest at home again.
    bool AtHome() const { return atHome; }
    /// the pictures' alpha factor now, 0..1
    float Alpha() const { return alpha; }

    /// A screen point (pixels from the bottom left) in the area's local units.
    Vector2 Local(Vector2 screen) const;
    /// Sends v, shortened to length 1 (a value that is not finite sends nothing but rest).
    void Set(Vector2 v);
    /// No finger; the value goes to rest at once.
    void Release();

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    /// The application went to the background (true) or came back.
    void OnApplicationPause(bool paused);
    void Update() override;

private:
    /// One frame of the fade and the pictures' placement, dt of real time (s).
    void Animate(float dt);
    void Place(Vector2 centre);

    int finger = NoFinger;
    Vector2 origin;
    Vector2 value;
    bool atHome = true;
    float alpha = IdleAlpha;
    int pauseSub = 0;
};
