/*
 * Assembles the whole playable match scene in code: static arena, pads, lights, camera, ball, two
 * cars, match rules and goal volumes. Build runs from the scenery to the actors because later
 * objects take pointers to earlier ones: the cars' bots need the ball, the match needs ball and
 * cars, and the goal volumes need the match. The pad layout is expanded once from a small table by
 * mirroring. CloneCar reuses the input setup of the first two cars, finding the ball through the
 * source car's bot.
 */
#include "Content/ArenaScene.h"

#include "Content/ArenaCamera.h"
#include "Content/ArenaColliders.h"
#include "Content/ArenaModel.h"
#include "Content/ArenaStands.h"
#include "Content/BallBuilder.h"
#include "Content/BallModels.h"
#include "Content/CarBuilder.h"
#include "Content/FxTemplates.h"
#include "Content/PadBuilder.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GoalTrigger.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Presentation/SfxDirector.h"

#include <array>
#include <vector>

namespace {
// One quarter of the layout (x > 0, z > 0); the rest is its mirror images. Big pads sit on the side
// lines and in the corners.
constexpr std::array<ArenaScene::PadSpot, 7> QuarterSmall = {{{8, 6, false},
                                                              {18, 6, false},
                                                              {4, 16, false},
                                                              {14, 18, false},
                                                              {25, 17, false},
                                                              {8, 30, false},
                                                              {19, 36, false}}};
// Mirrored in x only, so both corner depths are listed. Mirroring in z as well would put the pad
// at (30, 0) down twice, as it lies on the halfway line.
constexpr std::array<ArenaScene::PadSpot, 3> HalfBig = {{{30, 0, true}, {27, 38, true}, {27, -38, true}}};

// Big pads come first, 3 x 2 = 6, then small ones, 7 x 4 = 28. A small entry such as (8, 6) yields
// (8, 6), (8, -6), (-8, 6) and (-8, -6), so an entry with x or z of 0 would produce duplicates.
std::vector<ArenaScene::PadSpot> MakeLayout() {
    std::vector<ArenaScene::PadSpot> out;
    for (const auto& p : HalfBig)
        for (float sx : {1.0f, -1.0f})
            out.push_back({p.x * sx, p.z, true});
    for (const auto& p : QuarterSmall)
        for (float sx : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f})
                out.push_back({p.x * sx, p.z * sz, false});
    return out;
}

/// Both drivers on every car; the car picks its source by useBot. The bot attacks the other team's goal.
void AddInputs(CarController& car, BallController* ball, bool oldBot = false) {
    car.gameObject().AddComponent<PlayerCarInput>();
    auto* bot = car.gameObject().AddComponent<BotCarInput>();
    if (ball) bot->ball = &ball->transform();
    // Read from the team once: an Orange car aims at +HZ, a car of another team at -HZ. Changing
    // the team later does not move this target.
    bot->opponentGoal = {0.0f, 0.0f, car.team == "Orange" ? ArenaBounds::HZ : -ArenaBounds::HZ};
    bot->oldBot = oldBot;
}

CarController* Car(Scene& scene, const char* name, const char* team, Vector3 at, float yawDeg, bool bot,
                   BallController* ball) {
    CarController* car = CarBuilder::Build(scene, name, team, at, Quaternion::Euler(0.0f, yawDeg, 0.0f));
    car->useBot = bot;
    AddInputs(*car, ball);
    // Comes last, since the choice depends on useBot and on both input components being present.
    car->SelectInput();
    return car;
}

// A trigger box filling the goal from GoalVolumeStart to its back wall. The centre is the midpoint
// of those two depths and the size their difference, so the back must lie deeper than 46 m; side
// mirrors only the centre. The team is the one defending this goal.
GoalTrigger* GoalVolume(Scene& scene, const char* name, const char* team, float side, MatchManager* match) {
    GameObject* g = GameObject::Create(name, scene);
    const float back = ArenaBounds::HZ + ArenaBounds::GoalD;
    g->transform().SetPosition(
        {0.0f, ArenaBounds::GoalH * 0.5f, side * (ArenaScene::GoalVolumeStart + back) * 0.5f});
    auto* box = g->AddComponent<BoxCollider>();
    box->SetTrigger(true);
    box->SetSize({2.0f * ArenaBounds::GoalHalf, ArenaBounds::GoalH, back - ArenaScene::GoalVolumeStart});
    auto* trigger = g->AddComponent<GoalTrigger>();
    trigger->team = team;
    trigger->match = match;
    return trigger;
}
} // namespace

std::span<const ArenaScene::PadSpot> ArenaScene::PadLayout() {
    // Built on the first call and kept unchanged, so the returned span stays valid for the rest of
    // the program.
    static const std::vector<PadSpot> layout = MakeLayout();
    return layout;
}

CarController* ArenaScene::CloneCar(CarController& source, const char* name) {
    CarController* copy = CarBuilder::Clone(source, name);
    const BotCarInput* original = source.gameObject().GetComponent<BotCarInput>();
    BallController* ball = nullptr;
    // Without a bot on the source, or with a bot that has no ball, this stays null and AddInputs
    // leaves the copy's ball unassigned.
    if (original && original->ball) ball = original->ball->gameObject().GetComponent<BallController>();
    AddInputs(*copy, ball);
    return copy;
}

void ArenaScene::Build(Scene& scene) {
    GameObject* arena = GameObject::Create("ARENA", scene);
    ArenaColliders::Create(scene)->transform().SetParent(&arena->transform());
    ArenaModel::Build(scene)->transform().SetParent(&arena->transform());

    std::vector<PadBuilder::Spot> spots;
    for (const PadSpot& p : PadLayout())
        spots.push_back({{p.x, 0.0f, p.z}, p.big});
    for (BoostPad* pad : PadBuilder::Build(scene, spots))
        PadBuilder::Dress(*pad);

    ArenaStands::Build(GameObject::Create("CROWD", scene)->transform());

    GameObject* lighting = GameObject::Create("LIGHTING", scene);
    GameObject* sun = GameObject::Create("Sun", scene);
    sun->transform().SetParent(&lighting->transform());
    // The key light slants across the field as well as down it, so the side walls take it unevenly and
    // the shadows fall beside the cars from the chase camera.
    sun->transform().SetRotation(Quaternion::LookRotation(Vector3{0.5f, -0.8f, -0.3f}));
    Light* light = sun->AddComponent<Light>();
    light->intensity = 0.9f;
    light->color = {1.0f, 0.97f, 0.92f, 1.0f};
    // These settings are shared, not held by the Sun object, so the reset must come before the
    // ambient colours or it could undo them.
    SceneLighting::Reset();
    SceneLighting::ambientSky = {0.5f, 0.55f, 0.65f, 1.0f};
    // Light thrown back up from the field: the ceiling and the undersides are not black.
    SceneLighting::ambientGround = {0.34f, 0.33f, 0.34f, 1.0f};

    GameObject* cam = GameObject::Create("Main Camera", scene);
    // The view direction is (0, -24, -74), a tilt of about 18 degrees below the horizontal.
    cam->transform().SetPositionAndRotation(CameraPosition,
                                            Quaternion::LookRotation(CameraTarget - CameraPosition));
    Camera* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 400.0f;
    camera->backgroundColor = {0.05f, 0.06f, 0.1f, 1.0f};

    BallController* ball = BallBuilder::Build(scene, BallStart);
    BallModels::BuildBuiltIn(ball->transform());

    // Each car faces the ball: Blue at z = 24 is turned 180 degrees to look along -z, Orange at z
    // = -24 looks along +z unturned. Only Orange starts under bot control.
    CarController* blue = Car(scene, "Car_Blue", "Blue", BlueKickoff, 180.0f, false, ball);
    CarController* orange = Car(scene, "Car_Orange", "Orange", OrangeKickoff, 0.0f, true, ball);

    // Creation hooks run once the whole scene stands, so the match sees its cars and ball.
    GameObject* matchObject = GameObject::Create("MATCH", scene);
    MatchManager* match = matchObject->AddComponent<MatchManager>();
    match->ball = ball;
    match->cars = {blue, orange};
    // Same order as the cars, Blue then Orange, and the same poses they were built with; a change
    // to one belongs in the other too.
    match->kickoffPos = {BlueKickoff, OrangeKickoff};
    match->kickoffRot = {Quaternion::Euler(0.0f, 180.0f, 0.0f), Quaternion::Identity()};

    // ArenaModel gives its visible goals the same two names, so a name alone does not tell volume
    // from model.
    GoalVolume(scene, "Goal_Blue", "Blue", 1.0f, match);
    GoalVolume(scene, "Goal_Orange", "Orange", -1.0f, match);

    FxTemplates::AddTo(scene);

    ArenaCamera::Rig(scene);
    // The ears ride with the chase camera; the sounds of the match come from "SFX".
    cam->AddComponent<AudioListener>();
    GameObject::Create("SFX", scene)->AddComponent<SfxDirector>();
}
