/*
 * Walks the car and ball id lists in order and adds one catalogue entry per id.
 */
#include "Content/CosmeticsCatalogue.h"

#include "Content/BallModels.h"
#include "Content/CarModels.h"

std::shared_ptr<Cosmetics> CosmeticsCatalogue::Build() {
    auto catalogue = std::make_shared<Cosmetics>();
    // An id that CarModels does not know still gets an entry, with null templates.
    for (const std::string& id : Cosmetics::CarIds)
        catalogue->cars.push_back(
            {id, CarModels::Template(id, "Blue"), CarModels::Template(id, "Orange"), "", ""});
    for (const std::string& id : Cosmetics::BallIds)
        catalogue->balls.push_back({id, BallModels::Template(id), "", ""});
    return catalogue;
}
