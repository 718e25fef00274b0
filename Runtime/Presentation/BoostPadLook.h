#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

#include <array>
#include <string>
#include <vector>

class BoostPad;
class Camera;
class Renderer;
class Transform;

/// Animates a boost pad's art. Ready: the orbs grow in, float up and down and turn, a halo card
/// turns to the camera, the glow is lit. Recharging: orbs hidden, glow dimmed on big pads and out on small ones, a ring
/// filling on big pads. Parts are found by name endings under model. Colours and
/// the fill go into each renderer's own overrides, so shared materials and other pads never change.
/// Runs on game time.
class BoostPadLook : public Component {
public:
    /// Name endings of the orb parts, visible only while the pad is ready.
    static constexpr std::array<const char*, 4> OrbNames = {"Orb", "OrbEnergyArcs", "FresnelShell",
                                                            "HaloBillboard"};
    /// Name endings of the glow parts.
    static constexpr std::array<const char*, 5> GlowNames = {"NeonTrims", "BaseLights", "LightPool", "Neon",
                                                             "Ready"};
    static constexpr const char* RingName = "RechargeRing";
    /// Length of the pop-in when the pad is ready again (s).
    static constexpr float PopSeconds = 0.35f;
    /// Shader property ids of "_Fill", "_EmissionColor" and "_BaseColor".
    static int Fill();
    static int Emission();
    static int BaseColor();

    /// root of the pad's art; without it the look does nothing
    Handle<Transform> model;
    /// orb bob amplitude (m)
    float bobHeight = 0.12f;
    /// orb bob rate (rad per game second)
    float bobSpeed = 2.1f;
    /// orb spin about world up (deg/s)
    float spinSpeed = 45.0f;
    /// a big pad's glow is scaled by this while it recharges
    float dimTo = 0.25f;
    /// turn added to the halo card once it faces the camera (Euler degrees)
    Vector3 haloTurn;

    /// Switches every glow renderer on or off.
    void SetLit(bool on);

    /// Scale of the orbs at u = time into the pop / PopSeconds: up to 1.15 by u = 0.6, back to 1 by u = 1.
    static float PopScale(float u);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Internal: one drawn frame at game time now (s) that lasted dt (s).
    void Step(float now, float dt);

private:
    struct Glow {
        Handle<Renderer> r;
        int id = -1;
        /// the material's colour of that property when the look started
        Color c;
    };

    /// The first transform under model (model included, inactive ones too) whose name ends in "_" + name.
    Transform* Part(const std::vector<Transform*>& all, const std::string& name) const;
    void ShowReady(bool on);
    void AnimateOrbs(float now, float dt);
    void FaceCamera();

    Handle<BoostPad> pad;
    std::vector<Handle<Transform>> orb;
    /// local positions of the orb parts at start (m)
    std::vector<Vector3> orbRest;
    Handle<Transform> halo;
    Handle<Transform> ring;
    Handle<Renderer> ringR;
    std::vector<Glow> glow;
    bool wasReady = true;
    /// time into the pop-in (s); -1 while not popping
    float popTime = -1.0f;
    Handle<Camera> cam;
    bool smallPad = false;
    bool started = false;
};
