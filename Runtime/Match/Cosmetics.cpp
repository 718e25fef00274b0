/*
 * Finds car and ball entries by id in one shared catalogue, loaded on first use and scanned in
 * order.
 */
#include "Runtime/Match/Cosmetics.h"

#include "Engine/Core/Resources.h"

std::string Cosmetics::BotCarFor(const std::string& playerCar) {
    return playerCar == "brisko" ? "madar" : "brisko";
}

std::shared_ptr<const Cosmetics> Cosmetics::Get() {
    if (!loaded) loaded = Resources::Load<Cosmetics>(ResourceName);
    return loaded;
}

namespace {
template <class Entry> const Entry* FirstWithId(const std::vector<Entry>& entries, const std::string& id) {
    for (const Entry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}
} // namespace

// The result points into the catalogue without owning it, so it lasts only while the cached copy
// or another holder does; don't keep it across ForgetLoaded.
const Cosmetics::Car* Cosmetics::FindCar(const std::string& id) {
    const auto catalogue = Get();
    return catalogue ? FirstWithId(catalogue->cars, id) : nullptr;
}

const Cosmetics::Ball* Cosmetics::FindBall(const std::string& id) {
    const auto catalogue = Get();
    return catalogue ? FirstWithId(catalogue->balls, id) : nullptr;
}

void Cosmetics::ForgetLoaded() {
    loaded.reset();
}
