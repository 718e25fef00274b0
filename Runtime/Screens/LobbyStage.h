#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

#include <string>

class Camera;
class GameObject;
class Transform;

/// The lobby's turntable: one car or ball model at a time, seated on the table's top, turning by itself
/// and by a horizontal drag that begins off the UI, and the stage camera easing toward the view asked
/// for (the garage slides it sideways). Runs on unscaled time.
class LobbyStage : public Component {
public:
    enum class View : int { Main = 0, Garage = 1, Empty = 2 };

    // Set by the scene; each may be absent.
    Handle<Camera> cam;
    /// the table model, turned by yaw
    Handle<Transform> turntable;
    /// parent of the shown model, turned by yaw as well; must not sit under the turntable
    Handle<Transform> display;
    /// automatic turn (degrees/s)
    float spin = 18.0f;
    /// turn per pixel of horizontal drag (degrees/px)
    float swipe = 0.35f;
    /// scale of a shown ball, and its lift above the display (m)
    float ballScale = 0.6f;
    /// camera position and look point of the main view (world, m)
    Vector3 camMain{0.0f, 1.05f, -3.3f};
    Vector3 lookMain{0.0f, 0.25f, 0.0f};
    /// added to both in the garage view (m)
    Vector3 garageShift{0.55f, 0.0f, 0.0f};

    /// the automatic turn waits this long after the last frame of a drag (s)
    static constexpr float HandHold = 2.0f;
    /// the camera closes this share of its distance per second, frame-rate independent (1/s)
    static constexpr float CameraRate = 6.0f;
    /// gap between a seated model and the table top (m)
    static constexpr float Clearance = 0.003f;
    static constexpr Color BlueTint{0.1f, 0.45f, 1.0f, 1.0f};
    static constexpr Color OrangeTint{1.0f, 0.4f, 0.05f, 1.0f};
    static constexpr Color SilverBall{0.75f, 0.78f, 0.82f, 1.0f};
    static constexpr Color ClassicBall{0.95f, 0.95f, 0.95f, 1.0f};

    void SetView(View v);
    /// Shows the car's catalogue model (a tinted box of the car's collision size without one); asking
    /// for what is shown already does nothing.
    void ShowCar(const std::string& id, bool orange);
    void ShowBall(const std::string& id);
    void Clear();
    /// Rests the shown model's lowest drawn point just above the turntable's top.
    void Seat();
    /// Gives the object's renderer a lit material of its own in that colour.
    static void Tint(GameObject& go, Color c);

    // Probes
    View Current() const { return current; }
    const std::string& ShownCar() const { return shownCar; }
    const std::string& ShownBall() const { return shownBall; }
    bool ShownOrange() const { return shownOrange; }
    GameObject* Shown() const { return shown.Get(); }
    float Yaw() const { return yaw; }
    bool Dragging() const { return dragging; }
    float TableTop() const { return tableTop; }
    float ShownBottom() const { return shownBottom; }

    void Start() override;
    void Update() override;

private:
    void Drag(float now);
    void PlaceCamera(float dt);
    void Finish(GameObject& model, const std::string& name);

    std::string shownCar, shownBall;
    bool shownOrange = false;
    View current = View::Main;
    Handle<GameObject> shown;
    float yaw = 0.0f;
    float handUntil = 0.0f;
    bool dragging = false;
    int dragPointer = 0;
    float dragLastX = 0.0f;
    float tableTop = 0.0f;
    float shownBottom = 0.0f;
};
