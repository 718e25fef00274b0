#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <string>

class DigitText;
class GameObject;

/// A small badge at the top of the screen, kept across scene loads on "ROOM_CODE_BADGE", that shows a
/// hosted room's code while the host has nobody with it, so that a friend can still come in by the code.
/// It goes by itself once the session is off or a match with guests is playing.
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
