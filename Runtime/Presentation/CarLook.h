#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <array>
#include <string>
#include <vector>

class CarController;
class GameObject;
class Transform;

/// Puts a catalogue car model on a car (at most one per car object). The look is only drawn: the car
/// adopts the model's wheels as its drawn wheels and its "Boost_Anchor" as the exhaust spot, nothing
/// else. Whenever no model can be shown the car's built-in body "C-01" shows.
class CarLook : public Component {
public:
    /// Wheel name endings in corner order: front +x, front -x, rear +x, rear -x.
    static constexpr std::array<const char*, 4> WheelKeys = {"Wheel_FL", "Wheel_FR", "Wheel_BL", "Wheel_BR"};

    /// Id of the model on the car now; "" while the built-in body shows.
    std::string current;
    /// The model, "LOOK_" + id; none while the built-in body shows.
    Handle<GameObject> look;
    /// The model's four wheels in corner order, moved directly under the car; empty while the built-in
    /// body shows.
    std::vector<Handle<Transform>> lookWheels;

    /// The car's look, added to the car's object when missing.
    static CarLook* On(CarController& car);
    /// True when the catalogue model of id now shows (the car's team picks the colouring); false when the
    /// built-in body shows.
    bool Apply(const std::string& id);

    /// Pairs the named wheels (corner order by name, none null) with corners by their place under the
    /// car: for each corner in turn the nearest remaining wheel in x and z, the earlier one on a tie.
    static std::array<Transform*, 4> ByPlace(const std::array<Transform*, 4>& named, const std::string& id);
    /// The objects of t's direct children, in child order.
    static std::vector<GameObject*> ChildObjects(const Transform& t);

private:
    /// Once: the car, its built-in body (direct children that draw) and its wheels with their poses.
    void Capture();
    /// Destroys the model and its wheels.
    void Clear();
    /// The built-in body and wheels back as captured, no exhaust spot.
    void ShowOriginal();
    /// Clear, then the built-in body; always false.
    bool Fallback();

    bool captured = false;
    Handle<CarController> car;
    std::vector<Handle<GameObject>> original;
    std::array<Handle<Transform>, 4> originalWheels;
    /// car space (m); zero for a missing wheel
    std::array<Vector3, 4> originalPos{};
    /// car space; identity for a missing wheel
    std::array<Quaternion, 4> originalRot{};
};
