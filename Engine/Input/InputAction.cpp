/*
 * Turns bound controls into one value and detects when that value rises from zero. Reads evaluate
 * the bindings against the current devices on demand, while Enable and Poll keep the memory that
 * edge detection needs: the last actuation and which parts were held. Enabling registers the
 * action with Input, whose Update then calls Poll.
 */
#include "Engine/Input/InputAction.h"

#include "Engine/Input/Input.h"

namespace {
std::optional<InputControl> Resolve(std::string_view path, const std::string& action) {
    return InputControl::Resolve(path, "action \"" + action + "\"");
}
} // namespace

InputAction::InputAction(std::string name_) : name(std::move(name_)) {}

InputAction::InputAction(std::string name_, std::string_view firstBinding) : InputAction(std::move(name_)) {
    AddBinding(firstBinding);
}

InputAction::~InputAction() {
    Disable();
}

InputAction& InputAction::AddBinding(std::string_view path) {
    Binding b;
    b.controls[0] = Resolve(path, name);
    // An unresolved path adds no binding, which is why Evaluate can use controls[0] of a single
    // binding unchecked. A composite is kept even with parts missing.
    if (b.controls[0]) bindings.push_back(b);
    return *this;
}

InputAction& InputAction::AddComposite2D(std::string_view up, std::string_view down, std::string_view left,
                                         std::string_view right) {
    Binding b;
    b.composite = true;
    b.controls = {Resolve(up, name), Resolve(down, name), Resolve(left, name), Resolve(right, name)};
    bindings.push_back(b);
    return *this;
}

void InputAction::Enable() {
    if (enabled) return;
    enabled = true;
    // The flag must be set first, since a disabled action reads 0. A control already held is
    // stored here, so the next Poll sees no rise.
    lastActuation = ReadFloat();
    heldAtPoll.clear();
    // Called to record the held parts; the result is false, as the list was just emptied.
    PressedAgain();
    Input::Register(this);
}

void InputAction::Disable() {
    if (!enabled) return;
    enabled = false;
    lastActuation = 0.0f;
    Input::Unregister(this);
}

Vector2 InputAction::Evaluate(const Binding& b) const {
    const InputDevices& d = Input::Devices();
    if (!b.composite) return b.controls[0]->Read(d);
    auto part = [&](int i) { return b.controls[i] ? b.controls[i]->Read(d).Magnitude() : 0.0f; };
    return Vector2::ClampMagnitude({part(3) - part(2), part(0) - part(1)}, 1.0f);
}

Vector2 InputAction::ReadVector2() const {
    if (!enabled) return {};
    Vector2 best;
    float bestSq = 0.0f;
    for (const Binding& b : bindings) {
        const Vector2 v = Evaluate(b);
        if (v.SqrMagnitude() > bestSq) {
            best = v;
            bestSq = v.SqrMagnitude();
        }
    }
    return best;
}

float InputAction::ReadFloat() const {
    return ReadVector2().Magnitude();
}

bool InputAction::IsPressed() const {
    return ReadFloat() >= PressPoint;
}

bool InputAction::PressedAgain() {
    const InputDevices& d = Input::Devices();
    // Bindings may have been added since the last poll; their new entries start as not held.
    heldAtPoll.resize(bindings.size());
    bool again = false;
    for (size_t i = 0; i < bindings.size(); ++i)
        for (size_t k = 0; k < 4; ++k) {
            const std::optional<InputControl>& c = bindings[i].controls[k];
            const bool held = c && c->Read(d).SqrMagnitude() > 0.0f;
            // Held at both polls yet newly pressed means it was released in between.
            if (held && heldAtPoll[i][k] && c->Pressed(d)) again = true;
            heldAtPoll[i][k] = held;
        }
    return again;
}

void InputAction::Poll() {
    const float now = ReadFloat();
    // Held since the last poll, but let go and pressed again in between: a new press all the same.
    const bool again = PressedAgain();
    // A tap between two polls of a held key has now = 1 and lastActuation = 1, so only again
    // reveals it. Opposite keys that cancel to 0 raise nothing.
    const bool rose = now > 0.0f && (lastActuation == 0.0f || again);
    lastActuation = now;
    // Raised last, so that a callback which disables or re-enables the action has its
    // lastActuation kept.
    if (rose) Performed.Raise();
}
