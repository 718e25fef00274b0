/*
 * Checks that the registered content gives every cosmetic id its models, and that each car model
 * shows its own team's colour and not the other's. Resources and loaded cosmetics are static
 * state, so the fixture empties both before registering the content and again after each test.
 */
#include "Content/ContentRegistry.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/Cosmetics.h"
#include "Tests/TestSupport.h"

namespace {
class CosmeticsCatalogueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Resources::Clear();
        Cosmetics::ForgetLoaded();
        ContentRegistry::Register();
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        Resources::Clear();
        Cosmetics::ForgetLoaded();
        EngineTest::TearDown();
    }
    // Puts a copy into the scene made in SetUp and stops at the first vertex with exactly this
    // colour; inactive parts are searched too.
    static bool Shows(const Prefab& p, Color c) {
        GameObject* go = p.Instantiate();
        std::vector<MeshRenderer*> rs;
        go->GetComponentsInChildren(rs, true);
        for (MeshRenderer* r : rs)
            for (const Vertex& v : r->mesh->vertices)
                if (v.color == c) return true;
        return false;
    }
};
} // namespace

TEST_F(CosmeticsCatalogueTest, EveryIdHasItsModelsInTheRightColours) {
    ASSERT_NE(Cosmetics::Get(), nullptr);
    // Equal counts, together with the lookup of each id below, leave no room for a car outside the
    // id list.
    ASSERT_EQ(Cosmetics::Get()->cars.size(), Cosmetics::CarIds.size());
    for (const std::string& id : Cosmetics::CarIds) {
        SCOPED_TRACE(id);
        const Cosmetics::Car* car = Cosmetics::FindCar(id);
        ASSERT_NE(car, nullptr);
        ASSERT_TRUE(car->blue && car->orange);
        EXPECT_TRUE(Shows(*car->blue, Palette::Blue));
        // Looking for the other team's colour as well catches swapped models and one model used
        // for both teams.
        EXPECT_FALSE(Shows(*car->blue, Palette::Orange));
        EXPECT_TRUE(Shows(*car->orange, Palette::Orange));
        EXPECT_FALSE(Shows(*car->orange, Palette::Blue));
    }
    for (const std::string& id : Cosmetics::BallIds) {
        SCOPED_TRACE(id);
        const Cosmetics::Ball* ball = Cosmetics::FindBall(id);
        ASSERT_NE(ball, nullptr);
        EXPECT_TRUE(ball->model);
    }
}
