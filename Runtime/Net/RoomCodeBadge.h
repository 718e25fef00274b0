#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <string>

class DigitText;
class GameObject;

/// The code of the room this device hosts, on a little panel at the top of the screen ("ROOM_CODE_BADGE",
/// kept across scene loads), for as long as nobody has joined, so that a friend can still come in by it.
/// It removes itself when the session ends, or when someone has joined and the match runs.
class RoomCodeBadge : public Component {
public:
    static constexpr int CanvasOrder = 30;

    /// Makes the badge for this code (nothing for an empty one); a badge already up shows the new code.
    static void Show(const std::string& code);
    /// The live badge, or nullptr.
    static RoomCodeBadge* Instance();

    // Probes
    bool Shown() const;
    const std::string& Code() const { return code; }

    void Awake() override;
    void Update() override;

private:
    void Build();
    void SetCode(const std::string& c);

    Handle<GameObject> root;
    Handle<DigitText> digits;
    std::string code;
};
