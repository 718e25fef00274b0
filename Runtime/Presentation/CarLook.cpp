/*
 * Dresses a car in a catalogue model: Apply records the built-in look once, removes the earlier
 * model, instantiates the one for the car's team, and hands its four wheels and boost anchor to
 * the car. Capture has to come first, because it reads the children and wheels the car has before
 * a model replaces them. A failure after that ends in Fallback, which brings the built-in look
 * back.
 */
#include "Runtime/Presentation/CarLook.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Presentation/LookModel.h"

#include <cassert>
#include <limits>

namespace {
constexpr const char* BoostAnchorPrefix = "Boost_Anchor";

std::array<Transform*, 4> Raw(const std::array<Handle<Transform>, 4>& wheels) {
    std::array<Transform*, 4> out{};
    for (size_t i = 0; i < 4; ++i)
        out[i] = wheels[i].Get();
    return out;
}

// Height is ignored, so only a wheel's place in plan view decides its corner. The square is enough
// for comparing.
float FlatDistanceSq(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
} // namespace

CarLook* CarLook::On(CarController& car) {
    GameObject& go = car.gameObject();
    if (CarLook* existing = go.GetComponent<CarLook>()) return existing;
    return go.AddComponent<CarLook>();
}

std::vector<GameObject*> CarLook::ChildObjects(const Transform& t) {
    std::vector<GameObject*> out;
    for (Transform* c : t.Children())
        out.push_back(&c->gameObject());
    return out;
}

void CarLook::Capture() {
    if (captured) return;
    car = gameObject().GetComponent<CarController>();
    if (!car) return; // no car yet: nothing to capture, the next Apply tries again
    captured = true;
    // Only direct children that draw something are recorded; the others stay active under every
    // look.
    for (GameObject* child : ChildObjects(transform()))
        if (child->GetComponentInChildren<Renderer>(true)) original.emplace_back(child);
    for (size_t i = 0; i < 4; ++i) {
        originalWheels[i] = car->wheels[i];
        if (Transform* w = originalWheels[i].Get()) {
            // The car moves its wheels while driving, so their rest pose is kept for ShowOriginal.
            originalPos[i] = w->LocalPosition();
            originalRot[i] = w->LocalRotation();
        }
    }
}

bool CarLook::Apply(const std::string& id) {
    Capture();
    CarController* c = car.Get();
    if (!c) {
        Log::Errorf("CARLOOK {}: {} has no car to dress", id, gameObject().Name());
        return false;
    }
    const Cosmetics::Car* entry = Cosmetics::FindCar(id);
    // Any team other than "Orange" gets the blue model.
    const Prefab* model = entry ? (c->team == "Orange" ? entry->orange : entry->blue).get() : nullptr;
    Clear();
    GameObject* made = model ? LookModel::Instantiate(*model, transform(), id, Vector3::One()) : nullptr;
    if (!made) return Fallback();
    look = made;

    const std::vector<Transform*> parts = LookModel::Hierarchy(made->transform());
    std::array<Transform*, 4> named{};
    // Wheels are found by the ending of their name, and the first match in the hierarchy wins.
    for (size_t i = 0; i < 4; ++i)
        for (Transform* t : parts)
            if (t->gameObject().Name().ends_with(WheelKeys[i])) {
                named[i] = t;
                break;
            }
    for (size_t i = 0; i < 4; ++i)
        if (!named[i]) {
            Log::Errorf("CARLOOK {}: the model has no {}, keeping C-01", id, WheelKeys[i]);
            // No wheel has been moved out of the model yet, so destroying the model removes them
            // too.
            return Fallback();
        }

    // Directly under the car, so that the car can move them; Clear destroys them on their own.
    for (Transform* w : named)
        w->SetParent(&transform(), true);
    // Needs the wheels to be children of the car already, because it compares their local
    // positions with the car's wheel anchors.
    const std::array<Transform*, 4> wheels = ByPlace(named, id);
    lookWheels.assign(wheels.begin(), wheels.end());
    // The built-in look is hidden only now, when no step that can fail is left.
    for (const Handle<GameObject>& o : original)
        if (o) o->SetActive(false);
    c->RebindWheels(wheels);
    // Cleared first so that a model without an anchor does not leave the car holding one from the
    // previous model.
    c->BoostAnchor = nullptr;
    for (Transform* t : parts)
        if (t->gameObject().Name().starts_with(BoostAnchorPrefix)) {
            c->BoostAnchor = t;
            break;
        }
    current = id;
    Log::Infof("CARLOOK {} -> {}", c->team, id);
    return true;
}

// Names only tell which parts are wheels; position decides the corner. The corners choose in
// order, each taking the nearest wheel still left, so no wheel serves two corners and the last
// corner gets whatever remains.
std::array<Transform*, 4> CarLook::ByPlace(const std::array<Transform*, 4>& named, const std::string& id) {
    std::vector<Transform*> left(named.begin(), named.end());
    std::array<Transform*, 4> result{};
    for (size_t corner = 0; corner < 4; ++corner) {
        const Vector3 anchor = GamePhysics::WheelAnchors[corner];
        size_t best = 0;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (size_t k = 0; k < left.size(); ++k) {
            assert(left[k] && "ByPlace needs four wheels");
            const float d = FlatDistanceSq(left[k]->LocalPosition(), anchor);
            // A NaN distance never passes this test, so best stays a valid index even then.
            if (d < bestDistance) {
                best = k;
                bestDistance = d;
            }
        }
        result[corner] = left[best];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
    if (result[0] != named[0])
        Log::Infof("CARLOOK {}: wheels paired by place ({} -> corner {})", id, result[0]->gameObject().Name(),
                   WheelKeys[0]);
    return result;
}

void CarLook::Clear() {
    // The wheels now hang directly under the car, so destroying the model would leave them behind.
    for (const Handle<Transform>& w : lookWheels)
        if (w) GameObject::Destroy(&w->gameObject());
    if (look) GameObject::Destroy(look.Get());
    look.Reset();
    lookWheels.clear();
}

void CarLook::ShowOriginal() {
    for (const Handle<GameObject>& o : original)
        if (o) o->SetActive(true);
    for (size_t i = 0; i < 4; ++i)
        if (Transform* w = originalWheels[i].Get()) {
            w->SetLocalPosition(originalPos[i]);
            w->SetLocalRotation(originalRot[i]);
        }
    if (CarController* c = car.Get()) {
        // The car may still point at the model's wheels, which Clear has marked for destruction,
        // so it gets its own back.
        c->RebindWheels(Raw(originalWheels));
        c->BoostAnchor = nullptr;
    }
}

// Also cleans up after an Apply that stopped halfway, and returns false so that Apply can pass the
// result straight on.
bool CarLook::Fallback() {
    Clear();
    ShowOriginal();
    current = "";
    return false;
}
