#pragma once
#include "Engine/Online/DeviceIdStore.h"
#include "Engine/Online/LobbyRecord.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LobbyClient;

/// Everything the game asks of vorbund-lobbyd goes through here: sign-in by device id (a device the
/// service has never seen gets a new user), then rooms to open, look up, enter and quit. A room only
/// brings players together; a guest then connects to the id of the room's owner. Results come back
/// through the caller's handler on the main thread, with an upper-case Status text; nothing throws or
/// tries again. Calls may overlap; Leave cancels the room calls still waiting for their answers
/// (their handlers then get a failure).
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
    /// code of the room this device hosts or has joined; "" outside a room
    const std::string& Code() const { return code; }
    void SetCode(std::string text) { code = std::move(text); }
    bool Busy() const { return busy; }
    /// the signed-in user's id; "" before sign-in
    const std::string& UserId() const { return user; }

    void Login(Done done);
    /// Enters the oldest waiting quick room of someone else for that team size; with none, hosts one.
    void Quick(int teams, QuickDone done);
    /// For the merge of two lone quick hosts: the code of a waiting quick room whose owner's id is
    /// smaller than ours. Leaves Status and Busy as they are.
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
    /// Puts a lobby on a client of its own in place of the single instance (tests: a device where
    /// online play is not set up).
    static void UseInstance(std::unique_ptr<OnlineLobby> lobby);
    /// "PLAYER" for an empty text; else as many whole characters as fit in n UTF-16 units (bytes that
    /// are not UTF-8 are dropped).
    static std::string Clip(const std::string& s, std::size_t n);
    /// Whether key is on the command line, in any letter case.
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
