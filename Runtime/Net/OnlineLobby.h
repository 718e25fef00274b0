#pragma once
#include "Engine/Online/DeviceIdStore.h"
#include "Engine/Online/LobbyRecord.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LobbyClient;

/// The game's one gateway to the online lobby service: signs the device in with its device id
/// (making the online user when the service does not know the device) and opens, finds, joins and
/// leaves lobbies. A lobby is only a meeting point; its owner's user id is what a guest connects to.
/// Every operation reports through the caller's handler, on the main thread, plus an upper-case
/// Status text; none throws and none retries. Operations may overlap; Leave drops the answers of the
/// lobby operations still under way (their handlers then get a failure).
class OnlineLobby {
public:
    static constexpr const char* Bucket = "vorbund:1";
    static constexpr const char* CodeKey = "CODE";
    static constexpr const char* ModeKey = "MODE";
    static constexpr const char* TeamsKey = "TEAMS";
    static constexpr const char* ModeQuick = "QUICK";
    static constexpr const char* ModeRoom = "ROOM";

    using Done = std::function<void(bool ok)>;
    /// (ok, room code or host's user id; "" for none)
    using TextDone = std::function<void(bool ok, const std::string& text)>;
    /// (ok, hosting, the room code when hosting, else the host's user id; "" for none)
    using QuickDone = std::function<void(bool ok, bool hosting, const std::string& hostOrCode)>;
    using CodeDone = std::function<void(const std::optional<std::string>& code)>;

    /// The single instance, on the game's shared lobby client; made on first use.
    static OnlineLobby& Instance();

    /// Online play is available: a lobby server is configured, or one can be started in the game.
    bool Configured() const { return configured; }
    const std::string& Status() const { return status; }
    void SetStatus(std::string text) { status = std::move(text); }
    /// the room code of the lobby this device is in; "" when none
    const std::string& Code() const { return code; }
    void SetCode(std::string text) { code = std::move(text); }
    bool Busy() const { return busy; }
    void SetBusy(bool on) { busy = on; }
    /// the signed-in user's id; "" before sign-in
    const std::string& UserId() const { return user; }

    void Login(Done done);
    /// Joins the oldest open quick lobby of another player with that team size, else opens one.
    void Quick(int teams, QuickDone done);
    /// The code of an open quick lobby whose owner id sorts before this user's; changes neither Status
    /// nor Busy.
    void FindOlderQuick(int teams, CodeDone done);
    void HostRoom(int teams, bool quick, TextDone done);
    void JoinCode(const std::string& typed, TextDone done);
    void Leave();
    /// A user is signed in; else Status becomes "NOT SIGNED IN".
    bool Ready();

    // Internal: helpers and what tests reach.
    /// An instance on its own client and identity profile (tests: two players in one process).
    OnlineLobby(LobbyClient& client, std::string profile);
    /// Forgets the single instance (tests); the next Instance makes a new one.
    static void ResetInstance();
    /// "PLAYER" for an empty text, else at most its first n UTF-16 code units, cut between code points
    /// (an invalid byte is dropped).
    static std::string Clip(const std::string& s, std::size_t n);
    /// Some command-line argument equals key, ignoring case.
    static bool HasArg(const std::string& key);
    /// The name the service is told: the machine's host name.
    static std::string DeviceName();
    /// How often a room is labelled anew with a fresh code when the service says the code is taken.
    static constexpr int CodeAttempts = 4;

private:
    void Fail(const std::string& why, const Done& done);
    void FailS(const std::string& why, const TextDone& done);
    void FailQ(const std::string& why, const QuickDone& done);
    void SignedIn(const std::string& id, const Done& done);
    /// Ends an operation whose answer came after a Leave.
    void Dropped();
    void LoginWithDevice(const Done& done);
    void Label(const std::string& lobby, int teams, bool quick, int attempt, int generation, TextDone done);
    void SearchQuick(int teams, std::function<void(bool ok, const std::vector<std::optional<LobbyRecord>>&)> then);
    /// The code of the first lobby whose owner is valid and passes the test, and whose code is six digits.
    static std::optional<std::string> FirstCode(const std::vector<std::optional<LobbyRecord>>& found,
                                                const std::function<bool(const std::string& owner)>& ownerOk);
    static std::string NewCode();

    LobbyClient& client;
    DeviceIdStore devices;
    bool configured = false;
    std::string status;
    std::string code;
    bool busy = false;
    std::string user;
    std::string lobbyId;
    bool owner = false;
    /// raised by every Leave; a lobby answer from an older generation is dropped
    int generation = 0;
};
