#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

/// Pose of a GameObject relative to its parent. World values are computed through the parents.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner; }
    /// The owning object's token, so that a Handle<Transform> reads as gone with its object.
    std::weak_ptr<const int> LifeToken() const;

    Vector3 LocalPosition() const { return localPosition; }
    Quaternion LocalRotation() const { return localRotation; }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalPosition(Vector3 p) {
        localPosition = p;
        Touch();
    }
    void SetLocalRotation(Quaternion q) {
        localRotation = q;
        Touch();
    }
    void SetLocalScale(Vector3 s) {
        localScale = s;
        Touch();
    }
    /// Grows whenever this transform or one of its parents is moved, scaled or re-parented, so that a
    /// cache of the world pose can tell it is stale without recomputing it.
    uint64_t WorldStamp() const;

    Vector3 Position() const;
    Quaternion Rotation() const;
    /// World scale as a vector, ignoring any skew from rotated parents.
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const;
    Vector3 InverseTransformVector(Vector3 world) const;

    Transform* Parent() const { return parent; }
    /// Keeps the world pose unless worldPositionStays is false. Refuses cycles.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const { return children; }
    int ChildCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int i) const { return children.at(static_cast<size_t>(i)); }
    /// Direct or deeper child by object name, depth first; nullptr when absent.
    Transform* Find(const std::string& childName) const;
    /// A descendant by a path of object names, one name per level ("header_bar/label_room"). Names
    /// repeat, so every child of a matching name is tried; nullptr when no chain matches.
    Transform* FindPath(std::string_view path) const;
    /// Puts this transform after all its siblings, so that it draws on top of them.
    void SetAsLastSibling();
    /// Position among the parent's children; 0 for a root.
    int SiblingIndex() const;
    Transform* Root();
    bool IsChildOf(const Transform* other) const;

private:
    GameObject& owner;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1.0f, 1.0f, 1.0f};
    void Touch() { stamp = ++lastStamp; }
    static inline uint64_t lastStamp = 0;
    uint64_t stamp = 0;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
};
