#pragma once
#include "Engine/Core/Prefab.h"

#include <memory>
#include <string>
#include <vector>

/// Valid look ids (three cars, two balls, listed as the garage shows them) plus the catalogue loaded
/// from the "Cosmetics" resource, which gives each id its prefabs.
class Cosmetics {
public:
    static inline const std::vector<std::string> CarIds = {"madar", "nasl", "brisko"};
    static inline const std::vector<std::string> BallIds = {"ball01", "ball02"};
    static constexpr const char* DefaultCar = "madar";
    /// the id that stands for the ball the arena scene already has
    static constexpr const char* DefaultBall = "ball01";
    static constexpr const char* ResourceName = "Cosmetics";

    struct Car {
        std::string id;
        /// prefab for Blue cars; the garage preview shows it too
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

    /// Catalogue, cached after the first successful load; nullptr if the resource is missing, in which
    /// case each call retries.
    static std::shared_ptr<const Cosmetics> Get();
    /// The first entry whose id matches exactly (case-sensitive); nullptr without one or without a catalogue.
    static const Car* FindCar(const std::string& id);
    static const Ball* FindBall(const std::string& id);
    /// Forgets the kept catalogue, so that the next Get loads it again (tests).
    static void ForgetLoaded();

private:
    static inline std::shared_ptr<const Cosmetics> loaded;
};
