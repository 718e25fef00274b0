#pragma once
#include "Engine/Core/Event.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Input/InputControl.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A value action made in code: a name and bindings by control path. Values are read on demand from
/// the device state, so polling in every fixed step sees what the frame's events left.
///
/// Rules:
/// - Several actuated bindings do not add up: the most actuated binding gives the value (actuation is
///   the length of its value); on a tie the one added first.
/// - A two-axis composite gives (right - left, up - down) from its four parts, shortened to length 1:
///   opposite keys cancel and a diagonal of two keys reads (0.707, 0.707).
/// - ReadFloat gives the winning value's length (keys and buttons 0 or 1, triggers 0..1, a stick its
///   deflection). IsPressed: ReadFloat >= PressPoint. Held, not an edge.
/// - Performed fires from Input::Update, once per frame at most, when the actuation rises from 0: one per
///   press of a button. A control already held when the action is enabled performs only after it has
///   been released and pressed again.
/// - A press shorter than a frame still counts: the key reads as held for the frame after it went
///   down, and a release and press again between two frames performs again.
/// - A disabled action reads 0 and never performs. Actions start disabled.
/// - An unknown path is logged once and reads 0; it never fails.
class InputAction {
public:
    static constexpr float PressPoint = 0.5f;

    explicit InputAction(std::string name);
    InputAction(std::string name, std::string_view firstBinding);
    ~InputAction();
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    InputAction& AddBinding(std::string_view path);
    /// A "2DVector" composite with the parts Up, Down, Left and Right.
    InputAction& AddComposite2D(std::string_view up, std::string_view down, std::string_view left,
                                std::string_view right);

    void Enable();
    void Disable();
    bool Enabled() const { return enabled; }
    const std::string& Name() const { return name; }

    Vector2 ReadVector2() const;
    float ReadFloat() const;
    bool IsPressed() const;

    Event<> Performed;

private:
    friend class Input;
    struct Binding {
        bool composite = false;
        /// a single control in [0]; a composite's Up, Down, Left, Right; empty where a path was unknown
        std::array<std::optional<InputControl>, 4> controls;
    };

    Vector2 Evaluate(const Binding& b) const;
    /// A bound key or button held at the last poll went down again since: let go and pressed between
    /// two frames. Records what is held now for the next poll.
    bool PressedAgain();
    /// Edge detection, once per frame (Input::Update).
    void Poll();

    std::string name;
    std::vector<Binding> bindings;
    bool enabled = false;
    float lastActuation = 0.0f;
    /// per binding part: held at the last poll
    std::vector<std::array<bool, 4>> heldAtPoll;
};
