// The turntable on a small stage of its own: seating, the shown model, drag and spin timing.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Engine/UI/Button.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Screens/LobbyStage.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Engine/UI/UiFixture.h"

namespace {
class StageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Log::SetConsole(false);
        // No catalogue: the primitives stand in.
        Resources::Unregister(Cosmetics::ResourceName);
        Cosmetics::ForgetLoaded();
    }
    void TearDown() override {
        Log::SetConsole(true);
        UiTest::TearDown();
    }
    /// A table whose top is at 0.5 m with a "Ring" part reaching 0.8 m, and a display at 0.2 m.
    LobbyStage* MakeStage() {
        GameObject* table = GameObject::Create("TURNTABLE");
        auto part = [&](const char* name, float centreY, float height) {
            GameObject* go = GameObject::Create(name);
            go->transform().SetParent(&table->transform(), false);
            go->transform().SetLocalPosition({0, centreY, 0});
            go->AddComponent<MeshRenderer>(Primitives::Box({2.0f, height, 2.0f}), nullptr);
        };
        part("Plinth", 0.25f, 0.5f);
        part("Glow Ring", 0.7f, 0.2f);
        GameObject* display = GameObject::Create("DISPLAY");
        display->transform().SetPosition({0, 0.2f, 0});
        stage = GameObject::Create("STAGE")->AddComponent<LobbyStage>();
        stage->turntable = &table->transform();
        stage->display = &display->transform();
        return stage;
    }
    static float Lowest(GameObject& model) {
        std::vector<MeshRenderer*> rs;
        model.GetComponentsInChildren(rs);
        float low = 1e9f;
        for (MeshRenderer* r : rs)
            for (const auto& v : r->mesh->vertices)
                low = std::min(low, r->transform().TransformPoint(v.position).y);
        return low;
    }
    LobbyStage* stage = nullptr;
};
} // namespace

TEST_F(StageTest, AModelRestsThreeMillimetresAboveTheTableTopIgnoringRings) {
    MakeStage();
    stage->ShowCar("madar", false);
    ASSERT_NE(stage->Shown(), nullptr);
    EXPECT_FLOAT_EQ(stage->TableTop(), 0.5f);
    EXPECT_NEAR(Lowest(*stage->Shown()), 0.503f, 1e-5f);
    EXPECT_FLOAT_EQ(stage->ShownBottom(), 0.503f);
    // The stand-in box is the car's collision box, tinted in the team colour by a material of its own.
    const MeshRenderer* r = stage->Shown()->GetComponent<MeshRenderer>();
    EXPECT_EQ(stage->Shown()->transform().LocalScale(), GamePhysics::CarBoxSize);
    EXPECT_EQ(r->material->GetColor("_BaseColor"), LobbyStage::BlueTint);
    EXPECT_EQ(stage->Shown()->Name(), "SHOWN madar blue");

    stage->ShowBall("ball02");
    EXPECT_EQ(stage->ShownCar(), "");
    EXPECT_NEAR(Lowest(*stage->Shown()), 0.503f, 1e-5f);
    EXPECT_EQ(stage->Shown()->GetComponent<MeshRenderer>()->material->GetColor("_BaseColor"), LobbyStage::SilverBall);
}

TEST_F(StageTest, AskingForTheShownModelAgainKeepsItAndAnotherColourReplacesIt) {
    MakeStage();
    stage->ShowCar("nasl", false);
    GameObject* first = stage->Shown();
    stage->ShowCar("nasl", false);
    EXPECT_EQ(stage->Shown(), first);
    stage->ShowCar("nasl", true);
    EXPECT_NE(stage->Shown(), first);
    EXPECT_TRUE(stage->ShownOrange());
    Frames(1);
    // The replaced model is gone, and only one model stands on the display.
    EXPECT_EQ(stage->display->ChildCount(), 1);
}

TEST_F(StageTest, ADragOffTheUiTurnsTheTableAndTheSpinWaitsTwoSecondsAfterIt) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("ui", 10);
    Box("button", canvas->transform(), {-600, 0}, {200, 200});
    MakeStage();
    stage->spin = 18.0f;
    Frames(1);
    const float start = stage->Yaw();

    // A drag that starts on the UI does not turn the table; the table keeps spinning.
    Pointer(0, PointerPhase::Down, {-600, 0});
    Frames(1);
    Pointer(0, PointerPhase::Move, {-400, 0});
    Frames(1);
    Pointer(0, PointerPhase::Up, {-400, 0});
    Frames(1);
    EXPECT_FALSE(stage->Dragging());
    EXPECT_NEAR(stage->Yaw(), start + 18.0f * 3 / 60.0f, 1e-3f);

    // Off the UI: 100 px to the right turns it back by 35 degrees.
    const float before = stage->Yaw();
    Pointer(0, PointerPhase::Down, {200, 0});
    Frames(1);
    EXPECT_TRUE(stage->Dragging());
    Pointer(0, PointerPhase::Move, {300, 0});
    Frames(1);
    Pointer(0, PointerPhase::Up, {300, 0});
    Frames(1);
    const float after = stage->Yaw();
    EXPECT_NEAR(after, before - 35.0f, 1e-3f);
    Frames(118); // 1.97 s after the drag's last frame
    EXPECT_FLOAT_EQ(stage->Yaw(), after);
    Frames(10);
    EXPECT_GT(stage->Yaw(), after);
}

TEST_F(StageTest, TheCameraSlidesSidewaysIntoTheGarageView) {
    MakeStage();
    GameObject* camObject = GameObject::Create("cam");
    stage->cam = camObject->AddComponent<Camera>();
    Frames(1);
    EXPECT_EQ(camObject->transform().Position(), stage->camMain);
    stage->SetView(LobbyStage::View::Garage);
    Frames(120);
    const Vector3 target = stage->camMain + stage->garageShift;
    EXPECT_NEAR((camObject->transform().Position() - target).Magnitude(), 0.0f, 1e-4f);
    // Always looking along the main view's line, shifted: the same forward as in the main view.
    const Vector3 forward = (stage->lookMain - stage->camMain).Normalized();
    EXPECT_NEAR(Vector3::Dot(camObject->transform().Forward(), forward), 1.0f, 1e-5f);
    stage->SetView(LobbyStage::View::Empty);
    EXPECT_FALSE(stage->display->gameObject().ActiveSelf());
}
