#pragma once

class CarCamera;
class Scene;

/// The arena's chase camera: the CarCamera on the scene's camera, following the car a person drives
/// (the first car not driven by its bot, else the first car) and watching the scene's ball.
class ArenaCamera {
public:
    /// Adds the CarCamera to the scene's camera object (or takes the one there) and binds it. nullptr
    /// when the scene has no camera.
    static CarCamera* Rig(Scene& scene);
};
