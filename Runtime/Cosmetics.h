#pragma once
#include <string>
#include <vector>

/// The cosmetic ids every part of the game checks against: three cars and two balls, in garage order.
/// The catalogue that maps an id to its models joins this class with the looks.
class Cosmetics {
public:
    static inline const std::vector<std::string> CarIds = {"madar", "nasl", "brisko"};
    static inline const std::vector<std::string> BallIds = {"ball01", "ball02"};
    static constexpr const char* DefaultCar = "madar";
    /// The scene's built-in ball counts as this look.
    static constexpr const char* DefaultBall = "ball01";

    /// The opponents' car: "madar" against a "brisko", else "brisko".
    static std::string BotCarFor(const std::string& playerCar);
};
