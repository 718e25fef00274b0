/*
 * Signs the player in to the lobby service and opens, finds, joins and leaves rooms through client
 * calls whose answers arrive in callbacks. Login has to succeed first, since the room calls need a
 * valid user id. Quick searches for a waiting game and then continues in JoinCode or HostRoom.
 * Both of these begin by leaving the current room. Leave raises generation; Quick, HostRoom and
 * JoinCode remember the value they started with and drop an answer that comes back under a newer
 * one.
 */
#include "Runtime/Net/OnlineLobby.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Trim.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Runtime/Match/LaunchMode.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace {
std::unique_ptr<OnlineLobby> instance;

// Anything but 2 counts as 1, so 0 or 3 also gives a 1v1 game.
int TeamSize(int teams) {
    return teams == 2 ? 2 : 1;
}
} // namespace

OnlineLobby& OnlineLobby::Instance() {
    if (!instance) instance = std::make_unique<OnlineLobby>(LobbyClient::Shared(), DeviceIdStore::Profile());
    return *instance;
}

void OnlineLobby::ResetInstance() {
    instance.reset();
}

void OnlineLobby::UseInstance(std::unique_ptr<OnlineLobby> lobby) {
    instance = std::move(lobby);
}

OnlineLobby::OnlineLobby(LobbyClient& c, std::string profile) : client(c), devices(std::move(profile)) {
#if defined(__ANDROID__)
    // Returns before the client is asked, so the status keeps this reason.
    if (sizeof(void*) < 8) {
        status = "ONLINE NEEDS A 64-BIT PHONE";
        return;
    }
#endif
    // Either a given server or an embedded one that can be started is enough.
    configured = client.ServerGiven() || static_cast<bool>(LobbyClient::StartEmbedded);
    status = configured ? "ONLINE READY" : "ONLINE IS NOT SET UP IN THIS BUILD";
}

// Compares whole arguments without regard to case: "-VBFRESHID" matches "-vbFreshId", a mere
// prefix does not. The casts to unsigned char are needed because tolower is undefined for negative
// values other than EOF.
bool OnlineLobby::HasArg(const std::string& key) {
    const auto same = [&](const std::string& arg) {
        return arg.size() == key.size() && std::equal(arg.begin(), arg.end(), key.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto& args = Application::CommandLine();
    return std::any_of(args.begin(), args.end(), same);
}

std::string OnlineLobby::DeviceName() {
    char name[256] = {};
    // The last byte is held back and stays zero, because a name that gets cut off need not be
    // terminated. On failure the empty result becomes "PLAYER" in Clip.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Keeps whole UTF-8 code points while they fit into n UTF-16 units, so the result can have more
// than n bytes. With n = 3, "AB" and an emoji give "AB": 2 units are used and the emoji needs 2
// more. When nothing is left, a default name is returned.
std::string OnlineLobby::Clip(const std::string& s, std::size_t n) {
    std::string out;
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the sequence length: 110 means two bytes, 1110
        // three, 11110 four. A stray continuation byte gives 0 and is rejected below.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        bool valid = length != 0 && i + length <= s.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // Skips just this one byte, so a good character right after a broken sequence is still
        // kept.
        if (!valid) {
            ++i;
            continue;
        }
        // Beyond the basic plane a code point takes two UTF-16 units.
        const std::size_t cost = length == 4 ? 2 : 1;
        if (units + cost > n) break;
        units += cost;
        out.append(s, i, length);
        i += length;
    }
    return out.empty() ? std::string("PLAYER") : out;
}

// The range starts at 100000, so the text has six digits without any padding. The engine is seeded
// once and then shared by all calls.
std::string OnlineLobby::NewCode() {
    static std::random_device device;
    static std::mt19937 engine(device());
    return std::to_string(std::uniform_int_distribution<int>(100000, 999999)(engine));
}

// Sets only the status; the caller has to answer its own callback and return.
bool OnlineLobby::Ready() {
    if (LobbyProtocol::IsHexId(user)) return true;
    status = "NOT SIGNED IN";
    return false;
}

// The state is settled before done runs, so a callback that starts the next request does not have
// its status or busy flag overwritten afterwards.
void OnlineLobby::Fail(const std::string& why, const Done& done) {
    status = why;
    busy = false;
    Log::Warning("NET online: " + why);
    if (done) done(false);
}

void OnlineLobby::FailS(const std::string& why, const TextDone& done) {
    // Passes no callback on, so done is answered once, here, in its own form.
    Fail(why, nullptr);
    if (done) done(false, "");
}

void OnlineLobby::FailQ(const std::string& why, const QuickDone& done) {
    Fail(why, nullptr);
    if (done) done(false, false, "");
}

void OnlineLobby::SignedIn(const std::string& id, const Done& done) {
    user = id;
    status = "SIGNED IN";
    busy = false;
    Log::Info("NET online: signed in (device id)");
    if (done) done(true);
}

void OnlineLobby::Dropped() {
    busy = false;
    Log::Info("NET online: an answer came after leaving the room and was dropped");
}

void OnlineLobby::Login(Done done) {
    if (!configured) {
        // Reports the reason the constructor left in status.
        Fail(status, done);
        return;
    }
    // A second login answers at once and leaves the status as it is.
    if (LobbyProtocol::IsHexId(user)) {
        if (done) done(true);
        return;
    }
    if (const std::string& error = client.StartError(); !error.empty()) {
        Fail("ONLINE SERVICES FAILED TO START " + error, done);
        return;
    }
    status = "SIGNING IN";
    busy = true;
    // The fresh-id switch: any outcome of the delete goes on to the next step.
    if (HasArg("-vbFreshId") || LaunchMode::ReadExtra("freshid") == std::optional<std::string>("1")) devices.Delete();
    const OnlineResult made = devices.Create(Application::DeviceModel());
    // A duplicate means that this profile already has a device id, which is just as good:
    // LoginWithDevice reads it back either way.
    if (made != OnlineResult::Success && made != OnlineResult::DuplicateNotAllowed) {
        Fail(std::string("NO DEVICE ID ") + OnlineResults::Name(made), done);
        return;
    }
    LoginWithDevice(done);
}

// Takes one or two steps. A known device gets its user id straight away; an unknown one is
// answered with InvalidUser and a continuance text, which CreateUser trades for a new user.
// InvalidUser without that text is an ordinary failure.
void OnlineLobby::LoginWithDevice(const Done& done) {
    const auto device = devices.Read();
    if (!device) {
        Fail(std::string("NO DEVICE ID ") + OnlineResults::Name(OnlineResult::StorageFailure), done);
        return;
    }
    client.Login(*device, Clip(DeviceName(), 32),
                 [this, done](OnlineResult r, const std::string& id, const std::string& continuance) {
                     if (r == OnlineResult::Success) {
                         SignedIn(id, done);
                     } else if (r == OnlineResult::InvalidUser && !continuance.empty()) {
                         client.CreateUser(continuance, [this, done](OnlineResult made, const std::string& newId) {
                             if (made == OnlineResult::Success)
                                 SignedIn(newId, done);
                             else
                                 Fail(std::string("NO ONLINE PLAYER ") + OnlineResults::Name(made), done);
                         });
                     } else {
                         Fail(std::string("SIGN-IN FAILED ") + OnlineResults::Name(r), done);
                     }
                 });
}

// Returns the code of the first usable lobby in the order found. Unreadable records, owners
// without a valid id, owners refused by ownerOk and malformed codes are passed over rather than
// ending the search.
std::optional<std::string> OnlineLobby::FirstCode(const std::vector<std::optional<LobbyRecord>>& found,
                                                  const std::function<bool(const std::string&)>& ownerOk) {
    for (const auto& lobby : found) {
        if (!lobby || !LobbyProtocol::IsHexId(lobby->owner) || !ownerOk(lobby->owner)) continue;
        // Another client wrote this code: only six digits go on into the log and the join.
        const std::string c = lobby->Attribute(CodeKey);
        if (LobbyProtocol::IsRoomCode(c)) return c;
    }
    return std::nullopt;
}

void OnlineLobby::SearchQuick(int teams,
                              std::function<void(bool, const std::vector<std::optional<LobbyRecord>>&)> then) {
    LobbyClient::Query q;
    q.bucket = Bucket;
    q.equals = {{ModeKey, ModeQuick}, {TeamsKey, std::to_string(teams)}};
    // Leaves out full rooms, which could not be joined anyway.
    q.minFreeSlots = 1;
    q.maxResults = 10;
    client.Search(q, [then = std::move(then)](OnlineResult r, const std::vector<std::optional<LobbyRecord>>& found) {
        // A failed search counts as nobody waiting.
        then(r == OnlineResult::Success, found);
    });
}

// The callback gets success, whether this player is the host, and a text: the room code after
// hosting, the host's user id after joining.
void OnlineLobby::Quick(int teams, QuickDone done) {
    if (!Ready()) {
        if (done) done(false, false, "");
        return;
    }
    teams = TeamSize(teams);
    status = "LOOKING FOR A GAME";
    busy = true;
    if (!client.StartError().empty()) {
        FailQ("COULD NOT SEARCH", done);
        return;
    }
    // Taken before the search, so a Leave made while it runs makes the answer outdated.
    const int asked = generation;
    SearchQuick(teams, [this, teams, asked, done](bool ok, const std::vector<std::optional<LobbyRecord>>& found) {
        if (asked != generation) {
            Dropped();
            if (done) done(false, false, "");
            return;
        }
        const std::string self = user;
        // JoinCode refuses the player's own room, so it is skipped here, and with nobody else
        // waiting a new game is opened.
        const auto waiting = ok ? FirstCode(found, [&](const std::string& o) { return o != self; }) : std::nullopt;
        if (waiting) {
            Log::Infof("NET online: quick {0}v{1}: a game is waiting (room {2}), joining", teams, teams, *waiting);
            // JoinCode and HostRoom both call Leave and then remember the new generation
            // themselves, so the number taken above is not needed past this point.
            JoinCode(*waiting, [done](bool joined, const std::string& host) {
                if (done) done(joined, false, host);
            });
        } else {
            Log::Infof("NET online: quick {0}v{1}: nobody waiting, opening a game", teams, teams);
            HostRoom(teams, true, [done](bool opened, const std::string& c) {
                if (done) done(opened, true, c);
            });
        }
    });
}

// Looks for another waiting game without touching status, busy or generation, so it can run while
// a room is open. Failures and an empty search both give nullopt.
void OnlineLobby::FindOlderQuick(int teams, CodeDone done) {
    if (!LobbyProtocol::IsHexId(user) || !client.StartError().empty()) {
        if (done) done(std::nullopt);
        return;
    }
    const std::string self = user;
    SearchQuick(TeamSize(teams), [self, done](bool ok, const std::vector<std::optional<LobbyRecord>>& found) {
        // "Older" goes by the order of the user ids, not by time. Of two hosts "a1" and "b2", only
        // "b2" finds the other, so they never both move to each other's room. The strict
        // comparison also rules out the player's own room.
        const auto older = ok ? FirstCode(found, [&](const std::string& o) { return o < self; }) : std::nullopt;
        if (done) done(older);
    });
}

void OnlineLobby::HostRoom(int teams, bool quick, TextDone done) {
    if (!Ready()) {
        if (done) done(false, "");
        return;
    }
    teams = TeamSize(teams);
    // Has to come before generation is read below; the other way round, this request's own answer
    // would look outdated.
    Leave();
    status = "OPENING A ROOM";
    busy = true;
    const int asked = generation;
    // Room for both teams: four players for 2v2, two for 1v1.
    client.CreateLobby(Bucket, teams == 2 ? 4 : 2,
                       [this, teams, quick, asked, done](OnlineResult r, const std::string& id) {
                           if (asked != generation) {
                               // Left while it was being made: it must not stay open with nobody in it.
                               if (r == OnlineResult::Success) client.DestroyLobby(id, nullptr);
                               Dropped();
                               if (done) done(false, "");
                               return;
                           }
                           if (r != OnlineResult::Success) {
                               FailS(std::string("COULD NOT OPEN A ROOM ") + OnlineResults::Name(r), done);
                               return;
                           }
                           // Recorded before the room has its code, so a Leave during labelling
                           // can already destroy it.
                           lobbyId = id;
                           owner = true;
                           Label(id, teams, quick, 1, asked, done);
                       });
}

// Draws a code and publishes it with the mode and team size, calling itself again when the code is
// taken. The attempt number starts at 1 and stops the retries at CodeAttempts; a duplicate on the
// last try ends as a failure. The generation from HostRoom is passed along, so leaving also ends
// the retries.
void OnlineLobby::Label(const std::string& lobby, int teams, bool quick, int attempt, int asked, TextDone done) {
    const std::string fresh = NewCode();
    const std::map<std::string, std::string> attributes = {
        {CodeKey, fresh}, {ModeKey, quick ? ModeQuick : ModeRoom}, {TeamsKey, std::to_string(teams)}};
    client.UpdateLobby(lobby, attributes, {CodeKey},
                       [this, lobby, teams, quick, attempt, asked, fresh, done](OnlineResult r) {
                           // No lobby is destroyed here, unlike in HostRoom: its id was already
                           // recorded, so the Leave that raised generation has dealt with it.
                           if (asked != generation) {
                               Dropped();
                               if (done) done(false, "");
                               return;
                           }
                           // The service keeps codes unique; a taken one is drawn again.
                           if (r == OnlineResult::DuplicateNotAllowed && attempt < CodeAttempts) {
                               Label(lobby, teams, quick, attempt + 1, asked, done);
                               return;
                           }
                           if (r != OnlineResult::Success) {
                               // The lobby stays recorded, so the next Leave ends it.
                               FailS(std::string("COULD NOT LABEL THE ROOM ") + OnlineResults::Name(r), done);
                               return;
                           }
                           // Set only once the service has accepted the code, so a code refused as
                           // a duplicate is never shown.
                           code = fresh;
                           busy = false;
                           status = "ROOM " + fresh;
                           Log::Infof("NET online: room {0} open ({1}v{2}, {3})", fresh, teams, teams,
                                      quick ? "quick" : "code");
                           if (done) done(true, fresh);
                       });
}

void OnlineLobby::JoinCode(const std::string& typed, TextDone done) {
    if (!Ready()) {
        if (done) done(false, "");
        return;
    }
    // Spaces around the typed code are forgiven. The check comes before Leave, so a mistyped code
    // does not cost the player the current room.
    const std::string wanted = Trim(typed);
    if (!LobbyProtocol::IsRoomCode(wanted)) {
        FailS("A ROOM CODE IS SIX DIGITS", done);
        return;
    }
    Leave();
    busy = true;
    status = "LOOKING FOR ROOM " + wanted;
    if (!client.StartError().empty()) {
        FailS("COULD NOT SEARCH", done);
        return;
    }
    // Read after Leave, which has just raised it.
    const int asked = generation;
    LobbyClient::Query q;
    q.bucket = Bucket;
    q.equals = {{CodeKey, wanted}};
    q.maxResults = 5;
    client.Search(q, [this, wanted, asked, done](OnlineResult r, const std::vector<std::optional<LobbyRecord>>& found) {
        if (asked != generation) {
            Dropped();
            if (done) done(false, "");
            return;
        }
        // Codes are unique, so only the first record is looked at from here on.
        if (r != OnlineResult::Success || found.empty()) {
            FailS("NO ROOM WITH CODE " + wanted, done);
            return;
        }
        // The search found a room, but its record came back empty.
        if (!found[0]) {
            FailS("COULD NOT READ THE ROOM", done);
            return;
        }
        // Copied because the join answers later and still needs the id and the owner, when the
        // search results may be gone.
        const LobbyRecord room = *found[0];
        if (!LobbyProtocol::IsHexId(room.owner)) {
            FailS("THE ROOM HAS NO HOST", done);
            return;
        }
        if (room.owner == user) {
            FailS("THAT IS YOUR OWN ROOM", done);
            return;
        }
        client.Join(room.id, [this, wanted, room, asked, done](OnlineResult joined, const LobbyRecord&) {
            if (asked != generation) {
                // Leave could not give this place back, because lobbyId is set only after a
                // successful join. It has to be done here, or the player would go on filling a
                // slot.
                if (joined == OnlineResult::Success) client.LeaveLobby(room.id, nullptr);
                Dropped();
                if (done) done(false, "");
                return;
            }
            // Both results are shown to the player as a full room.
            if (joined == OnlineResult::LobbyTooManyPlayers || joined == OnlineResult::LobbyLobbyAlreadyExists) {
                FailS("THAT ROOM IS FULL", done);
                return;
            }
            if (joined != OnlineResult::Success) {
                FailS(std::string("COULD NOT JOIN ") + OnlineResults::Name(joined), done);
                return;
            }
            lobbyId = room.id;
            code = wanted;
            owner = false;
            busy = false;
            status = "IN ROOM " + wanted;
            Log::Info("NET online: joined room " + wanted);
            // Hands over the host's user id, not the code, which the caller already has.
            if (done) done(true, room.owner);
        });
    });
}

// Ends the current room, if there is one, and outdates the requests under way. Destroys the lobby
// when this player owns it and otherwise just leaves it.
void OnlineLobby::Leave() {
    // Raised even with no room recorded, since a create or join may be pending whose lobby id is
    // not known yet.
    ++generation;
    if (lobbyId.empty() || !LobbyProtocol::IsHexId(user)) {
        lobbyId.clear();
        code.clear();
        return;
    }
    // The id is copied and the fields are cleared before the service is told. The room counts as
    // left at once, and no answer is waited for.
    const std::string id = lobbyId;
    lobbyId.clear();
    code.clear();
    if (owner)
        client.DestroyLobby(id, nullptr);
    else
        client.LeaveLobby(id, nullptr);
    owner = false;
}
