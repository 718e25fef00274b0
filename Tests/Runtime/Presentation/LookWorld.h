#pragma once
// Cars and the ball in a small physics world, dressed from a catalogue of the test's own.
#include "Engine/Core/Resources.h"
#include "Runtime/Match/Cosmetics.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <functional>
#include <memory>

/// A collider that counts how often one of its kind woke (and so joined the physics world).
template <class C> class Watched : public C {
public:
    static inline int wakes = 0;
    void Awake() override {
        ++wakes;
        C::Awake();
    }
};

class LookWorld : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        ForgetCatalogue();
    }
    void TearDown() override {
        ForgetCatalogue();
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    /// What the "Cosmetics" resource serves from now on.
    static void UseCatalogue(std::function<std::shared_ptr<Cosmetics>()> make) {
        Resources::Register<Cosmetics>(Cosmetics::ResourceName, std::move(make));
    }
    static void ForgetCatalogue() {
        Resources::Clear();
        Cosmetics::ForgetLoaded();
    }
};
