#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

class Button;
class DigitText;
class GameObject;
class Transform;
class UiImage;

/// The lobby's ONLINE layer: the team size, then a quick match, a room of one's own with a six-digit
/// code, or a code typed on the keypad. It walks the lobby service one step at a time, shows each step
/// as a status picture ("label_st_..." keys) and hands a found room to the net session: a host goes
/// through the lobby's arena load first, a guest connects straight away. An answer that comes after the player left the layer,
/// or after a newer press, is dropped. Main thread only.
class OnlineScreen : public Component {
public:
    static constexpr int CodeLength = 6;

    /// A status key waiting for the layer ("" for none), left by the session when it returns to the
    /// lobby. Survives scene loads.
    static inline std::string LastMessage;
    /// The code of the room hosted here; "" when hosting a quick room or joining someone's.
    static inline std::string RoomCode;

    /// Puts the screen on the layer object and builds it; back is what the header's arrow does.
    static OnlineScreen* Build(Transform& layer, std::function<void()> back);
    /// The live screen, nullptr when there is none.
    static OnlineScreen* Instance();
    /// Start-up hook before the first scene: no pending message, no room code.
    static void ResetStatics();
    /// The status key for a failed join by code, from the lobby service's Status text.
    static std::string JoinFailureKey(const std::string& lobbyStatus);

    /// Shows LastMessage once, when there is one.
    void ShowPending();
    /// Shows a status key ("" for the default) and, when given, a code under the caption.
    void Show(const std::string& st, const std::optional<std::string>& code = std::nullopt);
    void SetSize(int n);
    /// While on, QUICK MATCH, CREATE ROOM and JOIN ROOM take no presses; tabs, keys and back still do.
    void Busy(bool on);

    // Button actions
    void Quick();
    void Create();
    void OpenKeypad();
    void Type(int digit);
    void Delete();
    void JoinTyped();

    // Hand-over to the net session
    void HostNow(const std::string& code, bool quick);
    void JoinNow(const std::string& hostId);

    // Probes
    int TeamSize() const { return teamSize; }
    bool Keypad() const { return keypadOpen; }
    const std::string& Typed() const { return typed; }
    /// the status key last shown; "" for the default
    const std::string& StatusShown() const { return statusShown; }
    bool IsBusy() const { return busy; }
    /// a lobby service answer is awaited
    bool Asking() const { return asking; }

    // The public buttons and pictures (tests and the lab press and read them)
    ::Button* BackButton() const { return backButton.Get(); }
    ::Button* QuickButton() const { return quick.Get(); }
    ::Button* CreateButton() const { return create.Get(); }
    ::Button* JoinRoomButton() const { return join.Get(); }
    ::Button* TabButton(int n) const;
    /// The keypad key of a digit 0..9.
    ::Button* Key(int digit) const;
    ::Button* DeleteKey() const { return deleteKey.Get(); }
    ::Button* JoinKey() const { return joinKey.Get(); }
    UiImage* Tab(int n) const { return n == 1 ? tab1.Get() : n == 2 ? tab2.Get() : nullptr; }
    UiImage* StatusPicture() const { return status.Get(); }
    UiImage* SubLine() const { return status2.Get(); }
    UiImage* CodeCaption() const { return codeLabel.Get(); }
    DigitText* CodeDigits() const { return codeDigits.Get(); }
    GameObject* KeypadObject() const { return keypad.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    /// Where a started operation stands: awaiting the lobby service, or handed to the session.
    enum class Stage { Idle, Hosting, Guest };

    void Layout(std::function<void()> back);
    void BuildKeypad(Transform& t);
    void CloseKeypad();
    /// Starts an operation for a team size: busy, a new ticket; the ticket its answers must carry.
    int Begin(int teams);
    /// The start all three share: busy, "signing in" (with the code), the sign-in; next runs once
    /// signed in while the operation still counts, and is given its ticket.
    void SignInThen(const std::optional<std::string>& code, std::function<void(OnlineScreen&, int)> next);
    /// The screen when the answer of ticket still counts, else nullptr.
    static OnlineScreen* Current(const Handle<OnlineScreen>& self, int ticket);
    void Fail(const std::string& key, const std::optional<std::string>& code = std::nullopt);
    /// Leaving the layer: the awaited answer is dropped and a guest still connecting is stopped.
    void CallOff();
    bool SessionPending() const;

    int teamSize = 1;
    bool keypadOpen = false;
    std::string typed;
    Handle<UiImage> tab1, tab2;
    Handle<UiImage> status;
    Handle<UiImage> status2;
    Handle<UiImage> codeLabel;
    Handle<DigitText> codeDigits;
    Handle<GameObject> keypad;
    Handle<::Button> quick, create, join;
    Handle<::Button> backButton, deleteKey, joinKey;
    /// keys by digit 0..9
    std::array<Handle<::Button>, 10> keys;
    bool busy = false;
    std::string statusShown;

    /// an operation's answer is awaited
    bool asking = false;
    Stage stage = Stage::Idle;
    /// raised by every start and every call-off; an answer of another ticket is dropped
    int ticket = 0;
    /// the team size the running operation began with
    int opTeams = 1;
};
