/*
 * Swaps the model on display, seats it by measuring drawn geometry, and turns the stage. ShowCar
 * and ShowBall clear the old model, instantiate the catalogue one or build a tinted primitive, and
 * hand it to Finish, which records it and has Seat move it onto the table. Update reads the drag
 * first, then adds the automatic turn, and gives the same yaw to table and display, so both turn
 * as one. The camera eases last.
 */
#include "Runtime/Screens/LobbyStage.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Engine/UI/EventSystem.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GamePhysics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
/// Lowest or highest world height of a mesh renderer's box corners.
float Extreme(const MeshRenderer& r, bool top) {
    // The box is local to the mesh, so its corners go to world space before heights are compared;
    // under a tilt the result can lie outside the mesh itself.
    const Vector3 mn = r.mesh->BoundsMin(), mx = r.mesh->BoundsMax();
    const Transform& t = r.transform();
    float out = top ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i pick the corner: i = 5 is binary 101 and takes the highest x,
        // the lowest y and the highest z.
        const Vector3 corner{i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z};
        const float y = t.TransformPoint(corner).y;
        out = top ? std::max(out, y) : std::min(out, y);
    }
    return out;
}

std::vector<MeshRenderer*> DrawnRenderers(GameObject& root) {
    std::vector<MeshRenderer*> all;
    root.GetComponentsInChildren(all);
    std::erase_if(all, [](const MeshRenderer* r) { return !r->Enabled() || !r->mesh || r->mesh->vertices.empty(); });
    return all;
}

/// A showcased model must not add bodies to the live backdrop's world: its colliders go before it wakes.
void StripColliders(GameObject& model) {
    std::vector<Collider*> colliders;
    model.GetComponentsInChildren(colliders, true);
    for (Collider* c : colliders) {
        c->SetEnabled(false);
        GameObject::Destroy(c);
    }
}

GameObject* Primitive(const std::string& name, std::shared_ptr<Mesh> mesh, Transform& parent) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->AddComponent<MeshRenderer>(std::move(mesh), nullptr);
    return go;
}
} // namespace

void LobbyStage::SetView(View v) {
    current = v;
    if (Transform* d = display.Get()) d->gameObject().SetActive(v != View::Empty);
}

void LobbyStage::Tint(GameObject& go, Color c) {
    auto* r = go.GetComponent<Renderer>();
    if (!r) return;
    // The renderer owns its material, so it goes with the model and nothing piles up.
    r->material = Material::Lit(c, "Tint " + go.Name());
}

void LobbyStage::ShowCar(const std::string& id, bool orange) {
    // Clear empties both names, so a car asked for after a ball is built anew. The same id in the
    // other colour counts as a new model too.
    if (shown && shownCar == id && shownOrange == orange) return;
    Clear();
    Transform* parent = display.Get();
    if (!parent) return;
    shownCar = id;
    shownOrange = orange;
    const Cosmetics::Car* entry = Cosmetics::FindCar(id);
    const std::shared_ptr<const Prefab> model = entry ? (orange ? entry->orange : entry->blue) : nullptr;
    GameObject* go = nullptr;
    if (model) go = model->Instantiate(parent, [](GameObject& copy) { StripColliders(copy); });
    if (!go) {
        go = Primitive("box", Primitives::Box(), *parent);
        go->transform().SetLocalPosition(GamePhysics::CarBoxCenter);
        go->transform().SetLocalScale(GamePhysics::CarBoxSize);
        Tint(*go, orange ? OrangeTint : BlueTint);
    }
    Finish(*go, "SHOWN " + id + (orange ? " orange" : " blue"));
}

void LobbyStage::ShowBall(const std::string& id) {
    if (shown && shownBall == id) return;
    Clear();
    Transform* parent = display.Get();
    if (!parent) return;
    shownBall = id;
    const Cosmetics::Ball* entry = Cosmetics::FindBall(id);
    GameObject* go = nullptr;
    if (entry && entry->model) go = entry->model->Instantiate(parent, [](GameObject& copy) { StripColliders(copy); });
    if (!go) {
        // The unit sphere mesh has radius 0.5: scale 2 gives a one-metre ball before ballScale.
        go = Primitive("sphere", Primitives::Sphere(), *parent);
        go->transform().SetLocalScale({2.0f, 2.0f, 2.0f});
        Tint(*go, id == "ball02" ? SilverBall : ClassicBall);
    }
    // For the fallback sphere, scale 2 times the default 0.6 gives 1.2, a radius of 0.6 m; lifting
    // its centre by that 0.6 puts its lowest point at the display's origin.
    go->transform().SetLocalScale(go->transform().LocalScale() * ballScale);
    go->transform().SetLocalPosition({0.0f, ballScale, 0.0f});
    Finish(*go, "SHOWN " + id);
}

void LobbyStage::Finish(GameObject& model, const std::string& name) {
    model.SetName(name);
    StripColliders(model);
    shown = &model;
    Seat();
}

void LobbyStage::Clear() {
    if (GameObject* go = shown.Get()) {
        // Deferred destruction: the old model must not count in a seating that follows at once.
        go->SetActive(false);
        GameObject::Destroy(go);
    }
    shown.Reset();
    shownBall.clear();
    shownCar.clear();
}

// Works in world heights: with the table top at 0.200 m and the model's lowest point at 0.050 m,
// the model rises by 0.153 m and ends at 0.203 m. A model under the turntable would count its own
// parts into the top it is set on.
void LobbyStage::Seat() {
    GameObject* model = shown.Get();
    if (!model) return;
    float top = display ? display->Position().y : 0.0f;
    if (Transform* table = turntable.Get()) {
        for (MeshRenderer* r : DrawnRenderers(table->gameObject()))
            if (r->gameObject().Name().find("Ring") == std::string::npos) top = std::max(top, Extreme(*r, true));
    }
    const std::vector<MeshRenderer*> parts = DrawnRenderers(*model);
    // With nothing drawn, low would stay infinite and ruin the position; the height probes keep
    // their former values.
    if (parts.empty()) return;
    float low = std::numeric_limits<float>::infinity();
    for (const MeshRenderer* r : parts)
        low = std::min(low, Extreme(*r, false));
    model->transform().SetPosition(model->transform().Position() + Vector3{0.0f, top + Clearance - low, 0.0f});
    tableTop = top;
    shownBottom = top + Clearance;
    Log::Infof("LOBBY seat: {} lowest point {:.3f} m -> on the turntable top {:.3f} m", model->Name(), low, top);
}

void LobbyStage::Start() {
    if (Camera* c = cam.Get())
        c->transform().SetPositionAndRotation(camMain, Quaternion::LookRotation(lookMain - camMain));
}

void LobbyStage::Update() {
    const float now = Time::unscaledTime;
    Drag(now);
    // Drag may have moved handUntil just now, which is why it runs first: a drag last seen at 10 s
    // holds the automatic turn until after 12 s.
    if (now > handUntil) yaw += spin * Time::unscaledDeltaTime;
    const Quaternion turn = Quaternion::Euler(0.0f, yaw, 0.0f);
    if (Transform* t = turntable.Get()) t->SetLocalRotation(turn);
    if (Transform* d = display.Get()) d->SetLocalRotation(turn);
    PlaceCamera(Time::unscaledDeltaTime);
}

void LobbyStage::Drag(float now) {
    const EventSystem* events = EventSystem::Current();
    float dx = 0.0f;
    for (const PointerEvent& e : Input::PointerEvents()) {
        if (e.phase == PointerPhase::Down && !dragging) {
            // The event system has taken this press already, so it knows whether the UI is under it.
            if (events && events->IsPointerOverGameObject(e.pointerId)) continue;
            dragging = true;
            dragPointer = e.pointerId;
            dragLastX = e.position.x;
        } else if (dragging && e.pointerId == dragPointer) {
            // Several moves in one frame add up, and the movement that comes with the release
            // counts too. Other pointers are ignored until this one lifts.
            dx += e.position.x - dragLastX;
            dragLastX = e.position.x;
            if (e.phase == PointerPhase::Up) dragging = false;
        }
    }
    // A pointer held still keeps extending the wait, and a drag that ended this frame still turns
    // the table. With the default swipe, 100 px to the right change yaw by -35 degrees.
    if (dragging || dx != 0.0f) {
        yaw -= dx * swipe;
        handUntil = now + HandHold;
    }
}

void LobbyStage::PlaceCamera(float dt) {
    Camera* c = cam.Get();
    if (!c) return;
    const Vector3 shift = current == View::Garage ? garageShift : Vector3::Zero();
    const Vector3 target = camMain + shift;
    // The exponential leaves the same remainder however the time is cut into frames: 1/60 s closes
    // about 9.5 percent of the distance, and after a full second about 0.25 percent is left.
    const float d = Mathf::Clamp01(1.0f - std::exp(-CameraRate * dt));
    Transform& t = c->transform();
    const Vector3 p = t.Position() + (target - t.Position()) * d;
    // Looking from the target, not from the eased position, keeps the garage move a pure slide.
    t.SetPositionAndRotation(p, Quaternion::LookRotation(lookMain + shift - target));
}
