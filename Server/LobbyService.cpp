/*
 * Turns one request text into one JSON reply and keeps a session per connection. HandleText
 * parses, Handle checks the shape and the rate, Dispatch picks the method for the op, and that
 * method reads its fields before it asks the store. The field readers throw BadField, which Handle
 * catches. A session notes its user and the lobbies and sockets it holds, which Disconnected uses
 * to take them back out of the store. Most ops need a user first, by login, or by createUser with
 * the continuance a failed login gave on the same connection.
 */
#include "Server/LobbyService.h"

#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyProtocol.h"

#include <algorithm>
#include <charconv>

namespace {
/// Thrown for a field that is missing or out of bounds; answered as InvalidParameters.
struct BadField {};

std::string TextField(const nlohmann::json& in, const char* key, std::size_t max) {
    auto it = in.find(key);
    if (it == in.end() || !it->is_string()) throw BadField{};
    std::string s = it->get<std::string>();
    if (!LobbyProtocol::IsPlainText(s, max)) throw BadField{};
    return s;
}

std::string IdField(const nlohmann::json& in, const char* key) {
    std::string s = TextField(in, key, 32);
    if (!LobbyProtocol::IsHexId(s)) throw BadField{};
    return s;
}

int IntField(const nlohmann::json& in, const char* key, int lo, int hi) {
    auto it = in.find(key);
    if (it == in.end() || !it->is_number_integer()) throw BadField{};
    // Compared as long long before it is narrowed: 4294967297 would turn into 1 as a 32-bit int,
    // but here it is over hi and refused. An unsigned value too big for long long turns negative,
    // which is under lo, as callers pass 0 or more.
    const long long v = it->get<long long>();
    if (v < lo || v > hi) throw BadField{};
    return static_cast<int>(v);
}

std::map<std::string, std::string> AttributesField(const nlohmann::json& in, const char* key) {
    auto it = in.find(key);
    if (it == in.end()) return {};
    auto attrs = LobbyProtocol::ReadAttributes(*it);
    if (!attrs) throw BadField{};
    return *attrs;
}
} // namespace

LobbyService::LobbyService(LobbyStore& s) : store(s) {}

void LobbyService::Connected(std::uint32_t connection, std::string address) {
    sessions[connection].address = std::move(address);
}

bool LobbyService::ShouldDrop(std::uint32_t connection) const {
    auto it = sessions.find(connection);
    return it != sessions.end() && it->second.bad > MaxBadRequests;
}

nlohmann::json LobbyService::HandleText(std::uint32_t connection, std::string_view text) {
    // With exceptions off, text that is not JSON gives a discarded value, which Handle answers as
    // InvalidRequest since it is no object.
    const auto request = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    return Handle(connection, request);
}

// Token bucket: tokens grow with the time since the last call, up to RequestBurst, and each
// request let through costs one. The clock mark moves even on a refusal, and the fraction stays:
// 0.5 tokens plus 0.25 gained is 0.75, refused; another 0.25 makes 1.0, which passes and leaves 0.
bool LobbyService::TakeToken(Session& s) {
    if (!rateLimited) return true;
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - s.refilled).count();
    s.refilled = now;
    s.tokens = std::min(RequestBurst, s.tokens + seconds * RequestsPerSecond);
    if (s.tokens < 1.0) return false;
    s.tokens -= 1.0;
    return true;
}

nlohmann::json LobbyService::Handle(std::uint32_t connection, const nlohmann::json& request) {
    Session& s = sessions[connection];
    nlohmann::json out = nlohmann::json::object();
    // Without a readable id the reply can still go out; the client then lets the request time out.
    if (request.is_object() && request.contains("id") && request["id"].is_number_integer() &&
        request["id"].get<long long>() >= 0 && request["id"].get<long long>() <= 0xffffffffll)
        out["id"] = request["id"].get<long long>();
    OnlineResult result = OnlineResult::InvalidRequest;
    if (!request.is_object() || !out.contains("id") || !request.contains("op") || !request["op"].is_string()) {
        // A malformed request counts towards ShouldDrop and never reaches the bucket; one refused
        // for its rate does not count.
        ++s.bad;
    } else if (!TakeToken(s)) {
        result = OnlineResult::LimitExceeded;
    } else {
        try {
            result = Dispatch(s, request["op"].get<std::string>(), request, out);
            if (result == OnlineResult::InvalidRequest) ++s.bad;
        } catch (const BadField&) {
            ++s.bad;
            result = OnlineResult::InvalidParameters;
        } catch (const nlohmann::json::exception&) {
            ++s.bad;
            result = OnlineResult::InvalidParameters;
        }
    }
    out["result"] = OnlineResults::Name(result);
    return out;
}

OnlineResult LobbyService::Dispatch(Session& s, const std::string& op, const nlohmann::json& in,
                                    nlohmann::json& out) {
    if (op == "login") return Login(s, in, out);
    if (op == "createUser") return CreateUser(s, in, out);
    if (op == "resolve") return Resolve(in, out);
    // Known ops are told apart before the sign-in check, so an unknown op is InvalidRequest for
    // everyone, while a known one without a user is InvalidUser.
    const bool known = op == "createLobby" || op == "updateLobby" || op == "search" || op == "join" ||
                       op == "leave" || op == "destroy" || op == "register" || op == "unregister";
    if (!known) return OnlineResult::InvalidRequest;
    if (s.user.empty()) return OnlineResult::InvalidUser;
    if (op == "createLobby") return CreateLobby(s, in, out);
    if (op == "updateLobby") return UpdateLobby(s, in);
    if (op == "search") return Search(in, out);
    if (op == "join") return Join(s, in, out);
    if (op == "leave") return Leave(s, in);
    if (op == "destroy") return Destroy(s, in);
    if (op == "unregister") return Unregister(s, in);
    // Only "register" is left here; a new op must be added to known and get its own line above, or
    // it would land in Register.
    return Register(s, in);
}

OnlineResult LobbyService::Login(Session& s, const nlohmann::json& in, nlohmann::json& out) {
    const std::string device = IdField(in, "deviceId");
    auto name = in.find("name");
    // The display name is not kept or logged; it is only checked for size.
    if (name == in.end() || !name->is_string() || name->get_ref<const std::string&>().size() > LobbyProtocol::MaxNameBytes)
        throw BadField{};
    // Asked first, so that a store in trouble is not taken for an unknown device and answered with
    // a continuance.
    if (!store.Healthy()) return OnlineResult::ServiceFailure;
    auto user = store.UserOfDevice(device);
    if (!user) {
        // A session holds one continuance at a time: another login from an unknown device replaces
        // it. The device is kept beside it, so createUser works from this one and not from
        // anything the client names later.
        s.continuance = LobbyProtocol::NewHexId();
        s.continuanceDevice = device;
        s.continuanceUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(ContinuanceSeconds));
        out["continuance"] = s.continuance;
        return OnlineResult::InvalidUser;
    }
    // One connection speaks for one user: what it holds belongs to that user.
    if (!s.user.empty() && s.user != *user) return OnlineResult::NotPermitted;
    s.user = *user;
    out["userId"] = s.user;
    return OnlineResult::Success;
}

OnlineResult LobbyService::CreateUser(Session& s, const nlohmann::json& in, nlohmann::json& out) {
    const std::string token = IdField(in, "continuance");
    if (s.continuance.empty() || token != s.continuance || Clock::now() > s.continuanceUntil)
        return OnlineResult::InvalidUser;
    // Copied out because the token is spent here, before the store is asked: when AddUser fails,
    // the client must log in again for a new one.
    const std::string device = s.continuanceDevice;
    s.continuance.clear();
    s.continuanceDevice.clear();
    const std::string fresh = LobbyProtocol::NewHexId();
    const OnlineResult added = store.AddUser(device, fresh);
    std::string user = fresh;
    if (added == OnlineResult::DuplicateNotAllowed) {
        // Another connection made the user first; this one signs in as it.
        auto existing = store.UserOfDevice(device);
        if (!existing) return OnlineResult::ServiceFailure;
        user = *existing;
    } else if (added != OnlineResult::Success) {
        return added;
    }
    if (!s.user.empty() && s.user != user) return OnlineResult::NotPermitted;
    s.user = user;
    out["userId"] = user;
    return OnlineResult::Success;
}

OnlineResult LobbyService::CreateLobby(Session& s, const nlohmann::json& in, nlohmann::json& out) {
    LobbyRecord lobby;
    lobby.bucket = TextField(in, "bucket", LobbyProtocol::MaxValueBytes);
    lobby.maxMembers = IntField(in, "maxMembers", 1, LobbyProtocol::MaxMembers);
    lobby.owner = s.user;
    if (static_cast<int>(s.owned.size()) >= MaxOwnedLobbies) return OnlineResult::LimitExceeded;
    const OnlineResult r = store.CreateLobby(lobby);
    if (r != OnlineResult::Success) return r;
    s.owned.insert(lobby.id);
    out["lobbyId"] = lobby.id;
    return OnlineResult::Success;
}

OnlineResult LobbyService::UpdateLobby(Session& s, const nlohmann::json& in) {
    const std::string id = TextField(in, "lobbyId", LobbyProtocol::MaxValueBytes);
    const auto attributes = AttributesField(in, "attributes");
    std::vector<std::string> unique;
    if (auto it = in.find("unique"); it != in.end()) {
        if (!it->is_array() || it->size() > LobbyProtocol::MaxAttributes) throw BadField{};
        for (const auto& key : *it) {
            if (!key.is_string() || !LobbyProtocol::IsPlainText(key.get<std::string>(), LobbyProtocol::MaxKeyBytes))
                throw BadField{};
            unique.push_back(key.get<std::string>());
        }
    }
    return store.SetAttributes(id, s.user, attributes, unique);
}

OnlineResult LobbyService::Search(const nlohmann::json& in, nlohmann::json& out) {
    LobbyStore::Query q;
    q.bucket = TextField(in, "bucket", LobbyProtocol::MaxValueBytes);
    q.equals = AttributesField(in, "equals");
    q.minFreeSlots = IntField(in, "minFreeSlots", 0, LobbyProtocol::MaxMembers);
    q.maxResults = IntField(in, "maxResults", 1, LobbyProtocol::MaxSearchResults);
    // The store's Search gives back only a list, so its trouble is asked for beforehand; otherwise
    // it could pass for no matches.
    if (!store.Healthy()) return OnlineResult::ServiceFailure;
    nlohmann::json list = nlohmann::json::array();
    for (const LobbyRecord& lobby : store.Search(q))
        list.push_back(lobby.ToJson());
    out["lobbies"] = std::move(list);
    return OnlineResult::Success;
}

OnlineResult LobbyService::Join(Session& s, const nlohmann::json& in, nlohmann::json& out) {
    const std::string id = TextField(in, "lobbyId", LobbyProtocol::MaxValueBytes);
    // Ids go stale when an owner destroys a lobby, as this session is not told. Only at the limit
    // is the store asked which still exist: with two of them gone, two places come free and the
    // join goes on.
    if (static_cast<int>(s.joined.size()) >= MaxJoinedLobbies)
        std::erase_if(s.joined, [&](const std::string& j) { return !store.Find(j); });
    if (static_cast<int>(s.joined.size()) >= MaxJoinedLobbies) return OnlineResult::LimitExceeded;
    LobbyRecord lobby;
    const OnlineResult r = store.Join(id, s.user, lobby);
    if (r != OnlineResult::Success) return r;
    // The user's own lobby takes no place among the joined ones, and Disconnected does not leave
    // it as a mere member.
    if (lobby.owner != s.user) s.joined.insert(id);
    out["lobby"] = lobby.ToJson();
    return OnlineResult::Success;
}

OnlineResult LobbyService::Leave(Session& s, const nlohmann::json& in) {
    const std::string id = TextField(in, "lobbyId", LobbyProtocol::MaxValueBytes);
    // Both sets forget the id whatever the store answers, so Disconnected will not touch this
    // lobby again; erasing an absent id does nothing.
    s.joined.erase(id);
    s.owned.erase(id);
    return store.Leave(id, s.user);
}

OnlineResult LobbyService::Destroy(Session& s, const nlohmann::json& in) {
    const std::string id = TextField(in, "lobbyId", LobbyProtocol::MaxValueBytes);
    const OnlineResult r = store.Destroy(id, s.user);
    // NotFound means it is gone already. On other failures the id stays owned, so Disconnected
    // tries once more.
    if (r == OnlineResult::Success || r == OnlineResult::NotFound) s.owned.erase(id);
    return r;
}

OnlineResult LobbyService::Register(Session& s, const nlohmann::json& in) {
    const std::string socket = TextField(in, "socket", LobbyProtocol::MaxKeyBytes);
    const int port = IntField(in, "port", 1, 65535);
    // Registering a known socket again replaces its endpoint and needs no free place, so it passes
    // even at the limit.
    if (!s.registered.count(socket) && static_cast<int>(s.registered.size()) >= MaxRegistrations)
        return OnlineResult::LimitExceeded;
    const std::string endpoint = fmt::format("{}:{}", s.address, port);
    const OnlineResult r = store.Register(s.user, socket, endpoint);
    if (r == OnlineResult::Success) s.registered[socket] = endpoint;
    return r;
}

OnlineResult LobbyService::Unregister(Session& s, const nlohmann::json& in) {
    const std::string socket = TextField(in, "socket", LobbyProtocol::MaxKeyBytes);
    auto it = s.registered.find(socket);
    if (it == s.registered.end()) return OnlineResult::NotFound;
    store.Unregister(s.user, socket, it->second);
    s.registered.erase(it);
    return OnlineResult::Success;
}

// Takes no session, so it also answers clients that are not signed in. A stored endpoint that does
// not parse is reported as ServiceFailure, since the request itself was in order.
OnlineResult LobbyService::Resolve(const nlohmann::json& in, nlohmann::json& out) {
    const std::string user = IdField(in, "userId");
    const std::string socket = TextField(in, "socket", LobbyProtocol::MaxKeyBytes);
    auto endpoint = store.Resolve(user, socket);
    if (!endpoint) return OnlineResult::NotFound;
    auto parsed = LobbyProtocol::ParseEndpoint(*endpoint);
    if (!parsed) return OnlineResult::ServiceFailure;
    out["address"] = parsed->first;
    out["port"] = parsed->second;
    return OnlineResult::Success;
}

void LobbyService::Disconnected(std::uint32_t connection) {
    auto it = sessions.find(connection);
    if (it == sessions.end()) return;
    Session& s = it->second;
    // Login and CreateUser never let a connection change its user, so s.user is the one behind
    // each entry below.
    for (const std::string& id : s.owned)
        store.Destroy(id, s.user);
    for (const std::string& id : s.joined)
        store.Leave(id, s.user);
    // Only this connection's own entry goes; a later one from elsewhere stays.
    for (const auto& [socket, endpoint] : s.registered)
        store.Unregister(s.user, socket, endpoint);
    // Comes last, as s refers into this entry.
    sessions.erase(it);
}
