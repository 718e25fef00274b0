/*
 * Loads the cosmetics catalogue on first use, keeps it for later calls and finds cars and balls in
 * it by id; a missing catalogue and an unknown id both give nullptr.
 */
#include "Runtime/Cosmetics.h"

#include "Engine/Core/Resources.h"

std::string Cosmetics::BotCarFor(const std::string& playerCar) {
    return playerCar == "brisko" ? "madar" : "brisko";
}

std::shared_ptr<const Cosmetics> Cosmetics::Get() {
    if (!loaded) loaded = Resources::Load<Cosmetics>(ResourceName);
    return loaded;
}

const Cosmetics::Car* Cosmetics::FindCar(const std::string& id) {
    const auto catalogue = Get();
    if (!catalogue) return nullptr;
    for (const Car& c : catalogue->cars)
        if (c.id == id) return &c;
    return nullptr;
}

const Cosmetics::Ball* Cosmetics::FindBall(const std::string& id) {
    const auto catalogue = Get();
    if (!catalogue) return nullptr;
    for (const Ball& b : catalogue->balls)
        if (b.id == id) return &b;
    return nullptr;
}

// Drops the kept catalogue, so the next Get loads again.
void Cosmetics::ForgetLoaded() {
    loaded.reset();
}
