#pragma once

/// Makes the code-built content known to the engine by name: the scene builders and the named resources.
/// Call at start-up, before the first scene loads; calling again registers the same content again.
class ContentRegistry {
public:
    static void Register();
};
