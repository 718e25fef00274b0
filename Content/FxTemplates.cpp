/*
 * Builds the arena's particle effects as small object trees and hands them out as named prefabs.
 * Each builder starts its layers from OneShot or Exhaust, adjusts them, and places them on the
 * root with Layer or on children with Child. The public getters keep each prefab in a
 * function-local static, so it is made on first request and shared afterwards. Fill puts these
 * prefabs into a director's slots, and AddTo creates the object that carries the director. Every
 * layer's maxParticles counts towards its effect's budget in the header, so a new layer or a
 * larger cap must fit that sum.
 */
#include "Content/FxTemplates.h"

#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Render/ParticleSystem.h"
#include "Runtime/Presentation/FxDirector.h"

#include <string>

namespace {
using Data = ParticleSystem::Data;

/// Team colours lifted towards white, as glowing things read.
constexpr Color BlueGlow{0.35f, 0.65f, 1.0f, 1.0f};
constexpr Color OrangeGlow{1.0f, 0.55f, 0.15f, 1.0f};
constexpr Color Gold{1.0f, 0.82f, 0.3f, 1.0f};
constexpr Color Fire{1.0f, 0.75f, 0.3f, 1.0f};

Color Glow(bool orange) {
    return orange ? OrangeGlow : BlueGlow;
}

/// Fades a colour's alpha from a to b over the life.
ColorCurve Fade(float a, float b) {
    return ColorCurve::Linear(Color::White().WithAlpha(a), Color::White().WithAlpha(b));
}

// Each call adds another ParticleSystem, so an object is given one layer and further layers go on
// child objects.
ParticleSystem* Layer(GameObject& go, const Data& d) {
    auto* ps = go.AddComponent<ParticleSystem>();
    ps->Configure(d);
    return ps;
}

/// A child layer; by default its emission axis (+z) points up the parent's +y.
GameObject* Child(Scene& scene, GameObject& parent, const char* name, const Data& d,
                  Quaternion rot = Quaternion::LookRotation(Vector3::Up(), Vector3::Forward())) {
    GameObject* go = GameObject::Create(name, scene);
    go->transform().SetParent(&parent.transform(), false);
    go->transform().SetLocalRotation(rot);
    Layer(*go, d);
    return go;
}

/// A root with nothing of its own to emit, for effects whose layers all aim elsewhere.
GameObject* Root(Scene& scene) {
    GameObject* go = GameObject::Create("fx", scene);
    // The root still carries a ParticleSystem, as the roots of the other effects do, but its cap
    // of zero adds nothing to the budget.
    Data none;
    none.maxParticles = 0;
    Layer(*go, none);
    return go;
}

// Sets up one burst of count particles at time zero, with cap as the limit on live ones. Layers
// that burst once pass the same number twice; the goal's rings pass 36 and 108 because they
// replace the burst list afterwards. Lifetime, speed, size and colour are left to the caller.
Data OneShot(int count, int cap) {
    Data d;
    d.duration = 1.0f;
    d.bursts = {{0.0f, count}};
    d.maxParticles = cap;
    return d;
}

// Sets up a steady stream for as long as the effect plays. Simulating in world space leaves
// particles where they were emitted instead of dragging them along with a moving car. The cap
// should cover rate times the longest lifetime, or the stream runs into it.
Data Exhaust(float rate, int cap) {
    Data d;
    d.looping = true;
    d.simulationSpace = ParticleSpace::World;
    d.rateOverTime = rate;
    d.maxParticles = cap;
    d.shape = ParticleShape::Cone;
    return d;
}

GameObject* BuildNitro(Scene& scene, bool orange) {
    GameObject* root = GameObject::Create("fx", scene);
    // At 90 a second and at most 0.26 s of life, about 23 flame particles are alive, under the cap
    // of 30.
    Data flame = Exhaust(90.0f, 30);
    flame.startLifetime = {0.16f, 0.26f};
    flame.startSpeed = {6.0f, 9.0f};
    flame.startSize = {0.45f, 0.65f};
    flame.angle = 8.0f;
    flame.radius = 0.12f;
    flame.startColor = Glow(orange);
    flame.startColorAlt = Color::Lerp(Glow(orange), Color::White(), 0.5f);
    flame.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.3f);
    flame.colorOverLifetime = Fade(1.0f, 0.0f);
    Layer(*root, flame);

    // At 28 a second and up to 0.6 s of life, about 17 are alive, under the cap of 20. With the
    // flame's 30 the effect can reach 50 of its 60.
    Data smoke = Exhaust(28.0f, 20);
    smoke.blend = BlendMode::Alpha;
    smoke.startLifetime = {0.4f, 0.6f};
    smoke.startSpeed = {2.0f, 3.0f};
    smoke.startSize = {0.35f, 0.5f};
    smoke.angle = 12.0f;
    smoke.radius = 0.1f;
    smoke.startColor = Color::Lerp(Color::Gray(0.55f), Glow(orange), 0.25f);
    smoke.startColorAlt = Color::Gray(0.6f);
    smoke.sizeOverLifetime = FloatCurve::Linear(1.0f, 2.4f);
    smoke.colorOverLifetime = Fade(0.35f, 0.0f);
    // The identity rotation replaces Child's default upward turn, so the smoke leaves along the
    // same axis as the flame.
    Child(scene, *root, "Smoke", smoke, Quaternion::Identity());
    return root;
}

GameObject* BuildSupersonic(Scene& scene, bool orange) {
    GameObject* root = GameObject::Create("fx", scene);
    // 130 a second for at most 0.28 s gives about 36 live particles, under the cap of 40.
    Data flame = Exhaust(130.0f, 40);
    flame.startLifetime = {0.18f, 0.28f};
    flame.startSpeed = {8.0f, 12.0f};
    flame.startSize = {0.55f, 0.8f};
    flame.angle = 6.0f;
    flame.radius = 0.14f;
    flame.startColor = Color::Lerp(Glow(orange), Color::White(), 0.35f);
    flame.startColorAlt = Color::White();
    flame.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.25f);
    flame.colorOverLifetime = Fade(1.0f, 0.0f);
    Layer(*root, flame);

    // Slow particles left behind: at speed they draw a long trail.
    Data streak = Exhaust(60.0f, 36);
    // 60 a second for up to 0.6 s makes 36, exactly the cap, so a longer life or a higher rate
    // needs a larger one. The flame's 40 and these 36 make 76 of the 80 allowed.
    streak.startLifetime = {0.45f, 0.6f};
    streak.startSpeed = {0.5f, 1.0f};
    streak.startSize = 0.5f;
    streak.angle = 4.0f;
    streak.radius = 0.2f;
    streak.startColor = streak.startColorAlt = Glow(orange);
    streak.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.15f);
    streak.colorOverLifetime = Fade(0.8f, 0.0f);
    Child(scene, *root, "Streak", streak, Quaternion::Identity());
    return root;
}

GameObject* BuildJumpPuff(Scene& scene) {
    // The puff turns world up onto the ground's normal; the dust ring spreads over the ground around it.
    GameObject* root = Root(scene);
    // These six particles are the effect's whole budget.
    Data dust = OneShot(6, 6);
    dust.blend = BlendMode::Alpha;
    dust.startLifetime = {0.45f, 0.65f};
    dust.startSpeed = {2.0f, 3.0f};
    dust.startSize = {0.6f, 0.8f};
    dust.shape = ParticleShape::Cone;
    // Child points the cone's axis up, so an opening of 75 degrees sends the dust out low, close
    // to the ground.
    dust.angle = 75.0f;
    dust.radius = 0.6f;
    dust.fromShell = true;
    dust.startColor = {0.75f, 0.72f, 0.66f, 1.0f};
    dust.startColorAlt = {0.62f, 0.6f, 0.56f, 1.0f};
    dust.sizeOverLifetime = FloatCurve::Linear(1.0f, 2.0f);
    dust.colorOverLifetime = Fade(0.55f, 0.0f);
    dust.speedOverLifetime = FloatCurve::Linear(1.0f, 0.2f);
    Child(scene, *root, "Dust", dust);
    return root;
}

// The count serves as both burst size and cap, and speed is the upper limit: 8 gives sparks
// between 4.8 and 8. Gravity pulls them back down after they are thrown upwards.
Data PickupSparks(int count, float speed) {
    Data d = OneShot(count, count);
    d.startLifetime = {0.45f, 0.75f};
    d.startSpeed = {speed * 0.6f, speed};
    d.startSize = {0.22f, 0.34f};
    d.angle = 35.0f;
    d.radius = 0.4f;
    d.gravityModifier = 1.0f;
    d.startColor = Gold;
    d.startColorAlt = Color::Lerp(Gold, Color::White(), 0.6f);
    d.colorOverLifetime = Fade(1.0f, 0.0f);
    return d;
}

// The 16 sparks and 8 ring particles use all 24 of the budget, so a further layer has to take its
// particles from these.
GameObject* BuildPickupBig(Scene& scene) {
    GameObject* root = Root(scene);
    Child(scene, *root, "Sparks", PickupSparks(16, 8.0f));
    Data ring = OneShot(8, 8);
    ring.startLifetime = 0.35f;
    ring.startSpeed = 4.0f;
    ring.startSize = 0.6f;
    // At 90 degrees the cone is fully flat, so the particles run outwards as a level ring instead
    // of rising.
    ring.angle = 90.0f;
    ring.radius = 0.5f;
    ring.fromShell = true;
    ring.startColor = ring.startColorAlt = Gold;
    ring.colorOverLifetime = Fade(1.0f, 0.0f);
    Child(scene, *root, "Ring", ring);
    return root;
}

// Uses the same sparks as the big pickup, but 8 of them at speeds from 3 to 5, within the budget
// of 10.
GameObject* BuildPickupSmall(Scene& scene) {
    GameObject* root = Root(scene);
    Child(scene, *root, "Sparks", PickupSparks(8, 5.0f));
    return root;
}

// The layers' caps add up to 24 + 1 + 14 + 16 = 55, within the budget of 63. There is no team
// parameter, so both teams' cars explode alike.
GameObject* BuildDemolition(Scene& scene) {
    GameObject* root = GameObject::Create("fx", scene);
    Data fire = OneShot(24, 24);
    fire.shape = ParticleShape::Sphere;
    fire.radius = 0.5f;
    fire.startLifetime = {0.4f, 0.7f};
    fire.startSpeed = {5.0f, 10.0f};
    fire.startSize = {0.7f, 1.0f};
    fire.startColor = Fire;
    fire.startColorAlt = Color::White();
    fire.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.2f);
    // Goes from white through orange at half life to a red with zero alpha, so the fire cools in
    // colour and is already invisible when it dies.
    fire.colorOverLifetime = {{0.0f, Color::White()}, {0.5f, Color{1.0f, 0.6f, 0.3f, 0.8f}}, {1.0f, Color{1.0f, 0.3f, 0.1f, 0.0f}}};
    fire.speedOverLifetime = FloatCurve::Linear(1.0f, 0.3f);
    Layer(*root, fire);

    Data flash = OneShot(1, 1);
    flash.shape = ParticleShape::Sphere;
    // A single large particle that does not travel; it only fades out over its 0.2 s.
    flash.startSpeed = 0.0f;
    flash.startLifetime = 0.2f;
    flash.startSize = 6.0f;
    flash.startColor = flash.startColorAlt = Color::White();
    flash.colorOverLifetime = ColorCurve::Linear(Color{1, 1, 1, 0.9f}, Color{1.0f, 0.6f, 0.2f, 0.0f});
    Child(scene, *root, "Flash", flash);

    Data smoke = OneShot(14, 14);
    smoke.blend = BlendMode::Alpha;
    // With Child's default rotation the hemisphere opens upwards, so no smoke is sent down into
    // the ground.
    smoke.shape = ParticleShape::Hemisphere;
    smoke.radius = 0.6f;
    smoke.startLifetime = {0.9f, 1.3f};
    smoke.startSpeed = {1.5f, 3.0f};
    smoke.startSize = {1.0f, 1.4f};
    // Negative gravity makes the smoke drift upwards.
    smoke.gravityModifier = -0.1f;
    smoke.startColor = Color::Gray(0.14f);
    smoke.startColorAlt = Color::Gray(0.24f);
    smoke.sizeOverLifetime = FloatCurve::Linear(1.0f, 2.5f);
    smoke.colorOverLifetime = Fade(0.6f, 0.0f);
    smoke.speedOverLifetime = FloatCurve::Linear(1.0f, 0.2f);
    Child(scene, *root, "Smoke", smoke);

    Data debris = OneShot(16, 16);
    debris.shape = ParticleShape::Hemisphere;
    debris.startLifetime = {0.6f, 1.0f};
    debris.startSpeed = {8.0f, 13.0f};
    debris.startSize = {0.15f, 0.25f};
    debris.gravityModifier = 1.2f;
    debris.startColor = Palette::Orange;
    debris.startColorAlt = Fire;
    debris.colorOverLifetime = Fade(1.0f, 0.2f);
    Child(scene, *root, "Debris", debris);
    return root;
}

// The layers' caps add up to 90 + 3 + 108 + 60 = 261, within the budget of 300. The child layers
// pass an identity rotation to keep the root's direction into the field; Child's default would
// turn them upwards.
GameObject* BuildGoal(Scene& scene, bool orange) {
    // Played facing into the field: +z points away from the goal.
    const Color team = Glow(orange);
    GameObject* root = GameObject::Create("fx", scene);
    Data sparks = OneShot(90, 90);
    sparks.duration = 2.0f;
    sparks.angle = 50.0f;
    sparks.radius = 1.5f;
    sparks.startLifetime = {0.8f, 1.4f};
    sparks.startSpeed = {10.0f, 22.0f};
    sparks.startSize = {0.35f, 0.6f};
    sparks.gravityModifier = 0.6f;
    sparks.startColor = team;
    sparks.startColorAlt = Color::White();
    sparks.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.2f);
    sparks.colorOverLifetime = Fade(1.0f, 0.0f);
    sparks.speedOverLifetime = FloatCurve::Linear(1.0f, 0.35f);
    Layer(*root, sparks);

    Data flash = OneShot(3, 3);
    flash.shape = ParticleShape::Sphere;
    flash.startLifetime = {0.35f, 0.5f};
    flash.startSpeed = {0.0f, 0.5f};
    flash.startSize = {7.0f, 9.0f};
    flash.startColor = flash.startColorAlt = Color::White();
    // Each flash grows as it fades: one of size 9 goes from 5.4 to 14.4.
    flash.sizeOverLifetime = FloatCurve::Linear(0.6f, 1.6f);
    flash.colorOverLifetime = ColorCurve::Linear(Color::White(), team.WithAlpha(0.0f));
    // Out of the goal mouth, so that the goal's own frame does not bury it.
    Child(scene, *root, "Flash", flash, Quaternion::Identity())->transform().SetLocalPosition({0, 1, 3});

    Data rings = OneShot(36, 108);
    // Replaces the single burst with three of 36, at 0, 0.3 and 0.6 s. The first ring lives 0.8 s
    // and is still there when the third starts, so the cap has to hold all 108.
    rings.bursts = {{0.0f, 36, 3, 0.3f}};
    rings.angle = 90.0f;
    rings.radius = 1.0f;
    rings.fromShell = true;
    rings.startLifetime = 0.8f;
    rings.startSpeed = 9.0f;
    rings.startSize = 0.6f;
    rings.startColor = rings.startColorAlt = team;
    rings.sizeOverLifetime = FloatCurve::Linear(1.0f, 1.5f);
    rings.colorOverLifetime = Fade(0.9f, 0.0f);
    rings.speedOverLifetime = FloatCurve::Linear(1.0f, 0.4f);
    Child(scene, *root, "Rings", rings, Quaternion::Identity());

    Data wave = OneShot(60, 60);
    // Replaces the burst at time zero with one 0.15 s later, so the wave follows the flash and
    // sparks.
    wave.bursts = {{0.15f, 60}};
    wave.shape = ParticleShape::Hemisphere;
    wave.radius = 1.5f;
    wave.fromShell = true;
    wave.startLifetime = {1.0f, 1.2f};
    // The narrow speed range keeps the particles close together, so they read as one expanding
    // front.
    wave.startSpeed = {16.0f, 18.0f};
    wave.startSize = 1.2f;
    wave.startColor = wave.startColorAlt = Color::Lerp(team, Color::White(), 0.3f);
    wave.sizeOverLifetime = FloatCurve::Linear(1.0f, 2.0f);
    wave.colorOverLifetime = Fade(0.7f, 0.0f);
    wave.speedOverLifetime = FloatCurve::Linear(1.0f, 0.25f);
    Child(scene, *root, "Wave", wave, Quaternion::Identity());
    return root;
}

/// One template per team made by build(scene, orange), named prefix + "Blue" or "Orange", made once.
template <GameObject* (*Build)(Scene&, bool)>
std::shared_ptr<const Prefab> TeamTemplate(const char* prefix, bool orange) {
    // Build is a template argument so that each effect gets its own pair of statics; as an
    // ordinary parameter, every effect would share the first pair made. Both teams' prefabs are
    // made on the first call, whichever is asked for, and prefix is read only then.
    static const std::shared_ptr<const Prefab> blue =
        Prefab::Make(std::string(prefix) + "Blue", [](Scene& s) { return Build(s, false); });
    static const std::shared_ptr<const Prefab> orng =
        Prefab::Make(std::string(prefix) + "Orange", [](Scene& s) { return Build(s, true); });
    return orange ? orng : blue;
}
} // namespace

std::shared_ptr<const Prefab> FxTemplates::Nitro(bool orange) {
    return TeamTemplate<&BuildNitro>("FX_Nitro_", orange);
}

std::shared_ptr<const Prefab> FxTemplates::Supersonic(bool orange) {
    return TeamTemplate<&BuildSupersonic>("FX_NitroSuper_", orange);
}

std::shared_ptr<const Prefab> FxTemplates::Goal(bool orange) {
    return TeamTemplate<&BuildGoal>("FX_Goal_", orange);
}

std::shared_ptr<const Prefab> FxTemplates::PickupBig() {
    static const auto p = Prefab::Make("FX_Pickup_Big", &BuildPickupBig);
    return p;
}

std::shared_ptr<const Prefab> FxTemplates::PickupSmall() {
    static const auto p = Prefab::Make("FX_Pickup_Small", &BuildPickupSmall);
    return p;
}

std::shared_ptr<const Prefab> FxTemplates::Demolition() {
    static const auto p = Prefab::Make("FX_Demolition", &BuildDemolition);
    return p;
}

std::shared_ptr<const Prefab> FxTemplates::JumpPuff() {
    static const auto p = Prefab::Make("FX_JumpPuff", &BuildJumpPuff);
    return p;
}

// In the team slots false means Blue and true means Orange. Filling another director assigns the
// same shared prefabs, not new ones.
void FxTemplates::Fill(FxDirector& fx) {
    fx.nitroBlue = Nitro(false);
    fx.nitroOrange = Nitro(true);
    fx.supersonicBlue = Supersonic(false);
    fx.supersonicOrange = Supersonic(true);
    fx.pickupBig = PickupBig();
    fx.pickupSmall = PickupSmall();
    fx.goalBlue = Goal(false);
    fx.goalOrange = Goal(true);
    fx.demolition = Demolition();
    fx.jumpPuff = JumpPuff();
}

// Does not look for an existing "FX" object, so each call adds another one with its own director.
FxDirector* FxTemplates::AddTo(Scene& scene) {
    GameObject* go = GameObject::Create("FX", scene);
    auto* fx = go->AddComponent<FxDirector>();
    Fill(*fx);
    return fx;
}
