#pragma once
#include <cstdint>
#include <memory>
#include <string>

/// Base of everything that lives in a scene. Its life token expires when it is deleted, which is what
/// lets a Handle read as gone.
class Object {
public:
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    uint64_t InstanceId() const { return instanceId; }
    std::weak_ptr<const int> LifeToken() const { return lifeToken; }
    /// Destroy was called; the object goes at the end of the frame.
    bool IsDestroying() const { return destroying; }

protected:
    std::string name;

private:
    friend class SceneManager;
    friend class GameObject;
    std::shared_ptr<const int> lifeToken = std::make_shared<const int>(0);
    uint64_t instanceId;
    bool destroying = false;
};
