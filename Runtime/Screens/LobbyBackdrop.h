#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

#include <array>
#include <memory>

class AsyncOperation;
class Light;
class Scene;

/// The live arena behind the lobby menus: loaded additively at the lobby's first frame, stripped to its
/// arena, pads, crowd and lighting, made the active scene, with the stage camera turned onto a hero
/// view of the turntable. Sits on the lobby menu's object.
class LobbyBackdrop : public Component {
public:
    static constexpr std::array<const char*, 4> KeepRoots = {"ARENA", "BOOST_PADS", "CROWD", "LIGHTING"};
    static constexpr Vector3 HeroCam{1.7f, 0.95f, -3.6f};
    static constexpr Vector3 HeroLook{0.1f, 0.45f, 0.0f};
    static constexpr float HeroFov = 42.0f;
    static constexpr float HeroFar = 400.0f;
    /// the hero view's clear colour: the arena's night sky
    static constexpr Color HeroClear{0.05f, 0.06f, 0.1f, 1.0f};

    /// The build can load the arena scene.
    static bool Wanted();
    /// The arena stands behind the lobby.
    static bool Ready() { return ready; }
    /// The backdrop's own additive load has been asked for and has not finished.
    static bool Loading();
    /// True only while the scene being built is the backdrop's own load, whoever asks: the match rules of
    /// an arena loaded for play never take themselves for the backdrop.
    static bool BuildingBackdrop();
    /// Switches off every active root of the scene not named in KeepRoots.
    static void Strip(Scene& arena);
    /// Start-up hook before the first scene.
    static void ResetStatics();

    /// The lobby's own key light; found by the name "Key Light" when not set.
    Handle<Light> lobbyKeyLight;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static void Arrived(Handle<LobbyBackdrop> self, const std::shared_ptr<AsyncOperation>& op);
    void Dress(Scene& arena);

    static inline bool ready = false;
    /// The load in flight, kept until its completion so the flag belongs to that load alone.
    static inline std::shared_ptr<AsyncOperation> pending;
    int loadsAtCreation = 0;
};
