#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <string>
#include <vector>

class BallController;
class GameObject;
class Renderer;

/// Puts a catalogue ball model on the ball (at most one per ball object). The ball's built-in look
/// counts as "ball01".
class BallLook : public Component {
public:
    /// Id of the look shown now: the model's, "ball01" for the built-in look, "" when none was found.
    std::string current;
    /// The model, "LOOK_" + id; none while the built-in look shows.
    Handle<GameObject> look;

    /// The ball's look, added to the ball's object when missing.
    static BallLook* On(BallController& ball);
    /// True when the look of id shows. Without a model for id the built-in look shows, which is true
    /// only for "ball01".
    bool Apply(const std::string& id);

    /// The model's local scale on a ball of the given world scale along x: the model keeps world scale 1.
    static float ModelScale(float ballWorldScaleX);

private:
    bool captured = false;
    /// The ball's own renderers that were on at the first Apply.
    std::vector<Handle<Renderer>> original;
};
