#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

#include <functional>
#include <string>

class Button;
class GameObject;
class UiImage;

/// The one modal YES/NO question: object "CONFIRM_POPUP", canvas "CONFIRM_CANVAS" of order 40, a veil
/// that swallows every touch below, the question and its sub line as pictures. YES hides the popup first
/// and then runs the kept callback (which may ask again); NO, and Escape while it is open, only hide it.
/// The popup takes Escape in the frame's input stage, so no screen behind it sees that press.
class ConfirmPopup : public Component {
public:
    static constexpr int CanvasOrder = 40;
    static constexpr Vector2 PanelSize{700.0f, 430.0f};
    static constexpr Vector2 TitlePos{0.0f, 132.0f};
    static constexpr Vector2 TitleSize{240.0f, 40.0f};
    static constexpr Vector2 QuestionPos{0.0f, 47.0f};
    static constexpr Vector2 QuestionSize{420.0f, 40.0f};
    static constexpr Vector2 SubPos{0.0f, 4.0f};
    static constexpr Vector2 SubSize{300.0f, 22.0f};
    static constexpr Vector2 YesPos{-128.0f, -94.0f};
    static constexpr Vector2 NoPos{141.0f, -94.0f};
    static constexpr Vector2 BtnSize{212.0f, 52.0f};

    /// The questions the game asks: sprites and the words shown where the skin lacks them.
    struct Question {
        const char* sprite;
        const char* words;
        const char* subSprite;
        const char* subWords;
    };
    static constexpr Question QuitMatch{"label_q_quit_match", "QUIT TO LOBBY?", "label_q_sub_quit",
                                        "THE MATCH WILL BE LOST"};
    static constexpr Question QuitGame{"label_q_quit_game", "CLOSE THE GAME?", "label_q_sub_see_you",
                                       "SEE YOU SOON"};
    static constexpr Question ResetSettings{"label_q_reset_settings", "RESET ALL SETTINGS?", "label_q_sub_undone",
                                            "THIS CANNOT BE UNDONE"};

    /// The live popup, or nullptr (none yet, or its scene has gone).
    static ConfirmPopup* Instance();
    /// Makes the popup in the active scene when none is live, then opens it.
    static void Ask(const std::string& questionSprite, const std::string& questionWords, const std::string& subSprite,
                    const std::string& subWords, std::function<void()> yes);
    static void Ask(const Question& q, std::function<void()> yes);
    /// A live popup is showing.
    static bool IsOpen();

    void Open(const std::string& q, const std::string& qWords, const std::string& s, const std::string& sWords,
              std::function<void()> yes);
    /// Hides, then runs the kept callback.
    void Yes();
    /// Hides and forgets the callback.
    void Close();

    ::Button* YesButton() const { return yesButton.Get(); }
    ::Button* NoButton() const { return noButton.Get(); }
    /// The sprite name of the question last asked; "" before the first.
    const std::string& QuestionShown() const { return question; }

    ~ConfirmPopup() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void TakeEscape();

    Handle<::Button> yesButton, noButton;
    std::string question;
    Handle<GameObject> root;
    Handle<UiImage> questionPicture, subPicture;
    std::function<void()> onYes;
    int hook = 0;
};
