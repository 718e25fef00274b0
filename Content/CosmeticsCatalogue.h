#pragma once
#include "Runtime/Match/Cosmetics.h"

#include <memory>

/// The "Cosmetics" resource built in code: every car id with its Blue and Orange model, and both balls.
class CosmeticsCatalogue {
public:
    static std::shared_ptr<Cosmetics> Build();
};
