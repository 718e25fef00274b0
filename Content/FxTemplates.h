#pragma once
#include <memory>

class FxDirector;
class Prefab;
class Scene;

/// The ten particle effects of the arena, built in code, and the arena's effects object "FX" that plays
/// them. Each effect stays under the number of live particles the test lab allows it (exhaust 60,
/// supersonic exhaust 80, jump puff 6, big pickup 24, small pickup 10, demolition 63, goal 300): the
/// caps of its layers add up to no more.
class FxTemplates {
public:
    /// Live-particle budgets per effect, summed over its layers.
    static constexpr int NitroBudget = 60, SupersonicBudget = 80, JumpPuffBudget = 6, PickupBigBudget = 24,
                         PickupSmallBudget = 10, DemolitionBudget = 63, GoalBudget = 300;

    static std::shared_ptr<const Prefab> Nitro(bool orange);
    static std::shared_ptr<const Prefab> Supersonic(bool orange);
    static std::shared_ptr<const Prefab> PickupBig();
    static std::shared_ptr<const Prefab> PickupSmall();
    static std::shared_ptr<const Prefab> Goal(bool orange);
    static std::shared_ptr<const Prefab> Demolition();
    static std::shared_ptr<const Prefab> JumpPuff();

    /// Sets every template slot of the director.
    static void Fill(FxDirector& fx);
    /// The object "FX" in the scene with a director whose slots are filled.
    static FxDirector* AddTo(Scene& scene);
};
