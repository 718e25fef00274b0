/*
 * Builds the car looks for both teams and holds them against the dimensions the physics uses:
 * wheels on their anchors, parts within the car's box, team colour present. Template looks are
 * searched by name ending, as their parts may sit at any depth. The built-in body hands its wheels
 * back directly, and its part names must avoid those endings so that the same search never picks
 * them up.
 */
#include "Content/CarModels.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/GamePhysics.h"
#include "Tests/TestSupport.h"

#include <string_view>

namespace {
using CarModelsTest = EngineTest;
// The position in this list is the corner index into GamePhysics::WheelAnchors, so the order
// matters: Wheel_FL goes with anchor 0, the one with positive x.
constexpr std::array<const char*, 4> Keys = {"Wheel_FL", "Wheel_FR", "Wheel_BL", "Wheel_BR"};

// Lists t itself first, then each child's whole subtree in turn, so a parent always comes before
// its descendants.
void Walk(Transform& t, std::vector<Transform*>& out) {
    out.push_back(&t);
    for (Transform* c : t.Children())
        Walk(*c, out);
}

// The root is a candidate too. With several matches the first in walk order wins; with none the
// result is null.
Transform* FirstEndingWith(Transform& root, std::string_view key) {
    std::vector<Transform*> all;
    Walk(root, all);
    for (Transform* t : all)
        if (t->gameObject().Name().ends_with(key)) return t;
    return nullptr;
}

// One vertex of exactly this colour is enough; a slightly different shade does not count.
bool HasColour(const Mesh& m, Color c) {
    for (const Vertex& v : m.vertices)
        if (v.color == c) return true;
    return false;
}
} // namespace

TEST_F(CarModelsTest, EveryModelHasItsWheelsAtTheAnchorsAndABoostAnchor) {
    SceneManager::CreateScene("Test");
    constexpr float W = GamePhysics::CarBoxSize.x, L = GamePhysics::CarBoxSize.z;
    for (const char* id : CarModels::Ids)
        for (const char* team : {"Blue", "Orange"}) {
            SCOPED_TRACE(testing::Message() << id << " " << team);
            GameObject* car = GameObject::Create("car");
            // Away from the origin, so that a look placed in world space and not relative to the
            // car would fail the anchor checks.
            car->transform().SetPosition({5, 0, 5});
            const auto prefab = CarModels::Template(id, team);
            ASSERT_TRUE(prefab);
            GameObject* look = prefab->Instantiate(&car->transform());
            ASSERT_TRUE(look);
            for (size_t i = 0; i < 4; ++i) {
                Transform* w = FirstEndingWith(look->transform(), Keys[i]);
                ASSERT_NE(w, nullptr) << Keys[i];
                // Goes from world space back to the car's space, which makes the comparison
                // independent of how deep the wheel is nested.
                const Vector3 at = car->transform().InverseTransformPoint(w->Position());
                EXPECT_LT(Vector3::Distance(at, GamePhysics::WheelAnchors[i]), 1e-5f) << Keys[i];
                auto* r = w->gameObject().GetComponent<MeshRenderer>();
                ASSERT_NE(r, nullptr);
                const Vector3 size = r->mesh->BoundsMax() - r->mesh->BoundsMin();
                EXPECT_NEAR(size.y, 2.0f * GamePhysics::WheelRadius, 1e-3f);
                EXPECT_LT(size.x, size.y) << "the axle runs along x";
            }
            Transform* anchor = FirstEndingWith(look->transform(), "Boost_Anchor");
            ASSERT_NE(anchor, nullptr);
            // The search matched only the ending; asking for the beginning as well rules out a
            // name with something in front.
            EXPECT_TRUE(anchor->gameObject().Name().starts_with("Boost_Anchor"));
            EXPECT_LT(Vector3::Distance(anchor->LocalPosition(), {0, 0.3f, -0.85f}), 1e-5f);

            // Renderers only: nothing a physics world could pick up. The body fits the car's box.
            std::vector<Component*> all;
            look->GetComponentsInChildren(all, true);
            bool teamColour = false;
            for (Component* c : all) {
                // The cast gives null for any other kind of component, so a collider or script in
                // the look fails here.
                auto* r = dynamic_cast<MeshRenderer*>(c);
                ASSERT_NE(r, nullptr) << "a model carries renderers only";
                // Adds only the part's own offset to its mesh bounds, which holds for unrotated,
                // unscaled parts directly below the look.
                const Vector3 lo = r->mesh->BoundsMin() + r->transform().LocalPosition();
                const Vector3 hi = r->mesh->BoundsMax() + r->transform().LocalPosition();
                // The box is centred on the car in x and z, hence half its size each way plus 0.01
                // of slack. Height is different: it runs from the car's origin up to 0.65.
                EXPECT_GE(lo.x, -W * 0.5f - 0.01f);
                EXPECT_LE(hi.x, W * 0.5f + 0.01f);
                EXPECT_GE(lo.z, -L * 0.5f - 0.01f);
                EXPECT_LE(hi.z, L * 0.5f + 0.01f);
                EXPECT_GE(lo.y, -0.001f);
                EXPECT_LE(hi.y, 0.65f);
                // Gathered over all parts, since only one of them has to carry the team's colour.
                teamColour = teamColour || HasColour(*r->mesh, Palette::Team(team));
            }
            EXPECT_TRUE(teamColour);
        }
    EXPECT_EQ(CarModels::Template("octane", "Blue"), nullptr);
    EXPECT_EQ(CarModels::Template("", "Blue"), nullptr);
}

TEST_F(CarModelsTest, TheBuiltInBodyIsDirectChildrenWithRenderersAndWheelsInCornerOrder) {
    SceneManager::CreateScene("Test");
    GameObject* car = GameObject::Create("Car_Orange");
    const std::array<Transform*, 4> wheels = CarModels::BuildBuiltInBody(car->transform(), "Orange");
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(wheels[i], nullptr);
        EXPECT_EQ(wheels[i]->Parent(), &car->transform());
        // Compared exactly, unlike the template wheels, because no change of space comes between
        // the anchor and this value.
        EXPECT_EQ(wheels[i]->LocalPosition(), GamePhysics::WheelAnchors[i]);
    }
    EXPECT_GT(wheels[0]->LocalPosition().x, 0.0f) << "corner 0 is front right (+x)";
    // Four wheels and the body.
    ASSERT_EQ(car->transform().ChildCount(), 5);
    for (Transform* c : car->transform().Children()) {
        EXPECT_NE(c->gameObject().GetComponent<MeshRenderer>(), nullptr) << c->gameObject().Name();
        for (const char* key : Keys)
            EXPECT_FALSE(c->gameObject().Name().ends_with(key))
                << "built-in parts never pass for look wheels";
    }
    EXPECT_NE(car->transform().Find("C-01"), nullptr);
    const auto* body = car->transform().Find("C-01")->gameObject().GetComponent<MeshRenderer>();
    EXPECT_TRUE(HasColour(*body->mesh, Palette::Orange));
}
