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

/// Dresses a car in a catalogue model, one per car object. Purely visual: physics keeps its own box;
/// the car only borrows the model's wheels for drawing and its "Boost_Anchor" for the exhaust. If the
/// model cannot be shown, the built-in "C-01" body is drawn instead.
class CarLook : public Component {
public:
    /// Wheel name endings in corner order: front +x, front -x, rear +x, rear -x.
    static constexpr std::array<const char*, 4> WheelKeys = {"Wheel_FL", "Wheel_FR", "Wheel_BL", "Wheel_BR"};

    /// catalogue id being shown; empty for the built-in body
    std::string current;
    /// the model object, named "LOOK_" + id; empty handle for the built-in body
    Handle<GameObject> look;
    /// its wheels, one per corner (WheelKeys order), reparented straight under the car; empty for the
    /// built-in body
    std::vector<Handle<Transform>> lookWheels;

    /// The CarLook of this car, created on first use.
    static CarLook* On(CarController& car);
    /// Shows model id, coloured for the car's team. Returns false (and the built-in body is drawn) when
    /// the model cannot be shown.
    bool Apply(const std::string& id);

    /// Pairs the named wheels (corner order by name, none null) with corners by their place under the
    /// car: for each corner in turn the nearest remaining wheel in x and z, the earlier one on a tie.
    static std::array<Transform*, 4> ByPlace(const std::array<Transform*, 4>& named, const std::string& id);
    /// Game objects of t's immediate children, first child first.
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
