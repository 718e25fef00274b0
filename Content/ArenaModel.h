#pragma once

class GameObject;
class Scene;

/// The visible arena, built from the same dimensions as the collision arena: the floor in a Blue half
/// (+z, the Blue goal's side) and an Orange half (-z) with the field markings, the walls with their rounded
/// corners, and the two goals in team colours. The ceiling is left open so that cameras above see in;
/// walls and the goal roofs draw their inner side only, so a camera outside sees through the near ones.
class ArenaModel {
public:
    /// The side of the field each team defends: +1 for Blue (its goal at +z), -1 for Orange.
    static float GoalSide(bool orange) { return orange ? -1.0f : 1.0f; }
    /// Builds "ArenaModel" (floor, markings, walls, goals) as a root object of the scene.
    static GameObject* Build(Scene& scene);
};
