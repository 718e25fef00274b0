/*
 * Checks that Cosmetics is loaded once from the resource registry, kept, and then searched by
 * exact id. The registry and the kept copy outlast a single test, so the fixture clears both
 * before and after. A test registers its own loader for the lists it wants to search.
 */
#include "Runtime/Match/Cosmetics.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Resources.h"
#include "Tests/TestSupport.h"

namespace {
class CosmeticsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Resources::Clear();
        Cosmetics::ForgetLoaded();
    }
    void TearDown() override {
        Resources::Clear();
        Cosmetics::ForgetLoaded();
        EngineTest::TearDown();
    }
    // Gives a prefab that can be told apart by its name; the tests read only Name().
    static std::shared_ptr<const Prefab> Named(const char* name) {
        return Prefab::Make(name, [](Scene& s) { return GameObject::Create("x", s); });
    }
};
} // namespace

TEST_F(CosmeticsTest, GetRetriesWhileTheResourceIsAbsentAndThenKeepsIt) {
    EXPECT_EQ(Cosmetics::Get(), nullptr);
    EXPECT_EQ(Cosmetics::FindCar("madar"), nullptr);
    EXPECT_EQ(Cosmetics::FindBall("ball02"), nullptr);
    int loads = 0;
    // The three misses above must not be remembered, or this late registration would have no
    // effect. The counter shows how often the loader runs.
    Resources::Register<Cosmetics>(Cosmetics::ResourceName, [&] {
        ++loads;
        auto c = std::make_shared<Cosmetics>();
        c->cars.push_back({"madar", Named("first"), nullptr, "", ""});
        return c;
    });
    const auto first = Cosmetics::Get();
    ASSERT_NE(first, nullptr);
    // With the registry empty, the second Get can only answer from the kept copy.
    Resources::Clear();
    EXPECT_EQ(Cosmetics::Get(), first) << "kept for the rest of the run";
    EXPECT_EQ(loads, 1);
}

TEST_F(CosmeticsTest, FindMatchesIdsExactlyAndTakesTheFirstEntry) {
    Resources::Register<Cosmetics>(Cosmetics::ResourceName, [] {
        auto c = std::make_shared<Cosmetics>();
        c->cars.push_back({"madar", Named("first"), nullptr, "", ""});
        c->cars.push_back({"madar", Named("second"), nullptr, "", ""});
        c->cars.push_back({"nasl", Named("nasl"), Named("nasl orange"), "", ""});
        c->balls.push_back({"ball02", Named("ball"), "", ""});
        return c;
    });
    struct Row {
        const char* id;
        const char* blueName; // nullptr: no entry
    };
    // Ids that differ in case or by one trailing space find nothing, and the doubled id gives its
    // first entry.
    const Row rows[] = {{"madar", "first"},  {"nasl", "nasl"}, {"Madar", nullptr},
                        {"madar ", nullptr}, {"", nullptr},    {"brisko", nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const Cosmetics::Car* car = Cosmetics::FindCar(r.id);
        if (!r.blueName) {
            EXPECT_EQ(car, nullptr);
            continue;
        }
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->blue->Name(), r.blueName);
    }
    ASSERT_NE(Cosmetics::FindBall("ball02"), nullptr);
    EXPECT_EQ(Cosmetics::FindBall("ball02")->model->Name(), "ball");
    EXPECT_EQ(Cosmetics::FindBall("BALL02"), nullptr);
    EXPECT_EQ(Cosmetics::FindBall("madar"), nullptr) << "cars and balls are separate lists";
}
