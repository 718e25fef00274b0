#include "Engine/Render/Camera.h"
#include "Engine/Core/GameObject.h"
#include "Tests/TestSupport.h"

namespace {
class CameraFixture : public EngineTest {
protected:
    Camera* Make(Vector3 at, Vector3 lookAlong, const char* name = "cam") {
        if (!SceneManager::ActiveScene()) SceneManager::CreateScene("Test");
        GameObject* go = GameObject::Create(name);
        go->transform().SetPositionAndRotation(at, Quaternion::LookRotation(lookAlong));
        Camera* c = go->AddComponent<Camera>();
        c->SetTargetSize(200, 100);
        return c;
    }
};
using CameraTest = CameraFixture;
} // namespace

TEST_F(CameraTest, ViewportPointsFollowTheCameraAxesWithoutMirroring) {
    struct Row {
        Vector3 lookAlong;
        Vector3 point;
        int sideX; // -1 left of centre, 0 centre, +1 right
        int sideY;
    };
    // From the origin: right and up on screen are the camera's right and up in the game's left-handed axes.
    const Row rows[] = {
        {{0, 0, 1}, {0, 0, 10}, 0, 0},    {{0, 0, 1}, {3, 0, 10}, 1, 0},  {{0, 0, 1}, {0, 2, 10}, 0, 1},
        {{0, 0, -1}, {3, 0, -10}, -1, 0}, {{1, 0, 0}, {10, 0, -3}, 1, 0}, {{0, 0, 1}, {-3, -2, 10}, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "looking along (" << r.lookAlong.x << ", " << r.lookAlong.z << ")");
        Camera* cam = Make({}, r.lookAlong);
        const Vector3 v = cam->WorldToViewportPoint(r.point);
        auto side = [](float f) { return f > 0.5001f ? 1 : (f < 0.4999f ? -1 : 0); };
        EXPECT_EQ(side(v.x), r.sideX);
        EXPECT_EQ(side(v.y), r.sideY);
        EXPECT_NEAR(v.z, 10.0f, 1e-3f);
        GameObject::Destroy(&cam->gameObject());
        Frames(1);
    }
}

TEST_F(CameraTest, EdgesOfTheViewAndPointsBehind) {
    Camera* cam = Make({1, 2, 3}, {0, 0, 1});
    cam->fieldOfView = 90.0f;
    // 90 degrees vertical: the top edge at distance d is d up; aspect 2 puts the right edge 2d across.
    const Vector3 top = cam->WorldToViewportPoint({1, 2 + 5.0f, 3 + 5.0f});
    EXPECT_NEAR(top.y, 1.0f, 1e-4f);
    const Vector3 right = cam->WorldToScreenPoint({1 + 10.0f, 2, 3 + 5.0f});
    EXPECT_NEAR(right.x, 200.0f, 1e-2f);
    EXPECT_LT(cam->WorldToViewportPoint({1, 2, 0}).z, 0.0f);
    // Eye space is GL's: in front of the camera means negative z.
    EXPECT_LT(cam->ViewMatrix().MultiplyPoint3x4({1, 2, 8}).z, 0.0f);
}

TEST_F(CameraTest, MainIsTheActiveCameraWithTheLowestDepth) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = Make({}, {0, 0, 1}, "a");
    Camera* b = Make({}, {0, 0, 1}, "b");
    b->depth = -1;
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    a->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}
