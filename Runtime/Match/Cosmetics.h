#pragma once
#include "Engine/Core/Prefab.h"

#include <memory>
#include <string>
#include <vector>

/// The cosmetic ids every part of the game checks against (three cars and two balls, in garage order),
/// and the catalogue, the built-in resource "Cosmetics", that maps an id to its model templates.
class Cosmetics {
public:
    static inline const std::vector<std::string> CarIds = {"madar", "nasl", "brisko"};
    static inline const std::vector<std::string> BallIds = {"ball01", "ball02"};
    static constexpr const char* DefaultCar = "madar";
    /// The scene's built-in ball counts as this look.
    static constexpr const char* DefaultBall = "ball01";
    static constexpr const char* ResourceName = "Cosmetics";

    struct Car {
        std::string id;
        /// Used on a Blue car and in the garage.
        std::shared_ptr<const Prefab> blue;
        /// Used on an Orange car.
        std::shared_ptr<const Prefab> orange;
        /// Sprite names; nothing reads them (the interface takes its pictures from the skin by name).
        std::string thumb;
        std::string label;
    };
    struct Ball {
        std::string id;
        std::shared_ptr<const Prefab> model;
        std::string thumb;
        std::string label;
    };

    std::vector<Car> cars;
    std::vector<Ball> balls;

    /// The opponents' car: "madar" against a "brisko", else "brisko".
    static std::string BotCarFor(const std::string& playerCar);

    /// The catalogue, loaded on first use and kept; nullptr while the resource is absent (the next call
    /// tries again).
    static std::shared_ptr<const Cosmetics> Get();
    /// The first entry whose id matches exactly (case-sensitive); nullptr without one or without a catalogue.
    static const Car* FindCar(const std::string& id);
    static const Ball* FindBall(const std::string& id);
    /// Forgets the kept catalogue, so that the next Get loads it again (tests).
    static void ForgetLoaded();

private:
    static inline std::shared_ptr<const Cosmetics> loaded;
};
