#include "Runtime/Cosmetics.h"

std::string Cosmetics::BotCarFor(const std::string& playerCar) {
    return playerCar == "brisko" ? "madar" : "brisko";
}
