#pragma once
#include "Runtime/Match/CarInput.h"

#include <functional>

/// Controls from a function of the steps read since the script was set: the input of scripted runs
/// and tests.
class ScriptedCarInput : public ICarInputSource {
public:
    using Script = std::function<CarControls(int step)>;
    ScriptedCarInput() = default;
    explicit ScriptedCarInput(Script s) : script(std::move(s)) {}
    /// Holds one record until changed.
    void Hold(const CarControls& c) {
        SetScript([c](int) { return c; });
    }
    void SetScript(Script s) {
        script = std::move(s);
        step = 0;
    }
    CarControls Read() override { return script ? script(step++) : (step++, CarControls{}); }
    /// Continues the script as if step reads had been made (for replays from a saved tick).
    void Rewind(int toStep) { step = toStep; }

private:
    Script script;
    int step = 0;
};
