/*
 * Talks to a lobby server in JSON messages over one ENet connection, opened when a request needs
 * it. Request gives each message an id and keeps it in pending; one made before the connection is
 * up waits there until OnConnected sends it. Replies, timeouts and failures all end in Finish,
 * which only queues the completion. Poll serves the network, checks deadlines, runs timers and
 * lastly calls the queued completions, so it must be called regularly, as the hook from Boot does.
 */
#include "Engine/Online/LobbyClient.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/HookCall.h"
#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyProtocol.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {
std::vector<LobbyClient*> liveClients;
int frameHook = 0;
std::optional<std::pair<std::string, std::uint16_t>> configured;

bool EnetReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

/// The server from the environment when none was named on the command line.
std::optional<std::pair<std::string, std::uint16_t>> FromEnvironment() {
    const char* env = std::getenv("VORBUND_LOBBY");
    if (!env || !*env) return std::nullopt;
    auto endpoint = LobbyProtocol::ParseEndpoint(env);
    if (!endpoint) Log::Warning("NET online: VORBUND_LOBBY is not HOST:PORT, ignored");
    return endpoint;
}

std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
} // namespace

LobbyClient& LobbyClient::Shared() {
    static LobbyClient client;
    return client;
}

void LobbyClient::Boot() {
    // Calling Boot again replaces the hook, so that clients are not polled twice a frame.
    if (frameHook) FrameLoop::RemoveHook(frameHook);
    frameHook = FrameLoop::AddHook(FrameLoop::Stage::Input, [](float) { PollAll(); });
}

void LobbyClient::PollAll() {
    // A completion may make or drop a client, so walk a copy and skip the ones gone since.
    const std::vector<LobbyClient*> snapshot = liveClients;
    for (LobbyClient* c : snapshot)
        if (std::find(liveClients.begin(), liveClients.end(), c) != liveClients.end()) c->Poll();
}

bool LobbyClient::ConfigureServer(const std::string& endpoint) {
    auto parsed = LobbyProtocol::ParseEndpoint(endpoint);
    if (!parsed) {
        Log::Warningf("NET online: the lobby server must be given as HOST:PORT, not \"{}\"", endpoint);
        return false;
    }
    // Stored before Shared is called: if that call constructs the client, the constructor already
    // picks this endpoint and SetServer finds no address to change.
    configured = parsed;
    Shared().SetServer(parsed->first, parsed->second);
    return true;
}

bool LobbyClient::ServerConfigured() {
    return configured.has_value() || FromEnvironment().has_value();
}

LobbyClient::LobbyClient() {
    // The configured server wins over the environment; without either the client aims at this
    // machine, and serverGiven records that nobody named it.
    auto endpoint = configured ? configured : FromEnvironment();
    serverHost = endpoint ? endpoint->first : "127.0.0.1";
    serverPort = endpoint ? endpoint->second : LobbyProtocol::DefaultPort;
    serverGiven = endpoint.has_value();
    liveClients.push_back(this);
}

LobbyClient::~LobbyClient() {
    std::erase(liveClients, this);
    if (host) {
        // The reset sends nothing to the server. Requests still pending are dropped with their
        // completions uncalled.
        if (peer) enet_peer_reset(peer);
        enet_host_destroy(host);
    }
}

const std::string& LobbyClient::StartError() {
    EnsureHost();
    return startError;
}

void LobbyClient::SetServer(const std::string& hostName, std::uint16_t port) {
    serverGiven = true;
    // Naming the same server again keeps the connection and the pending requests. After a fallback
    // in ConnectFailed the stored address is the embedded one, so naming the original server
    // counts as a change.
    if (hostName == serverHost && port == serverPort) return;
    // Fails what is pending before the address changes, so no request meant for one server goes to
    // another.
    Disconnect();
    serverHost = hostName;
    serverPort = port;
    embeddedTried = false;
}

std::string LobbyClient::ServerText() const {
    return fmt::format("{}:{}", serverHost, serverPort);
}

bool LobbyClient::EnsureHost() {
    if (host) return true;
    if (!EnetReady()) {
        startError = "the network library did not start";
        return false;
    }
    host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host) {
        startError = "no network socket";
        return false;
    }
    host->maximumPacketSize = LobbyProtocol::MaxReplyBytes;
    startError.clear();
    return true;
}

void LobbyClient::Connect() {
    if (state != State::Idle || !EnsureHost()) return;
    ENetAddress address{};
    address.port = serverPort;
    // A numeric address needs no name lookup; only a host name does.
    if (enet_address_set_host_ip(&address, serverHost.c_str()) != 0 &&
        enet_address_set_host(&address, serverHost.c_str()) != 0) {
        Log::Warningf("NET online: the lobby server {} has no address", ServerText());
        FailAll(OnlineResult::NoConnection);
        return;
    }
    peer = enet_host_connect(host, &address, 1, 0);
    if (!peer) {
        FailAll(OnlineResult::NoConnection);
        return;
    }
    enet_peer_timeout(peer, 0, 2000, 6000);
    state = State::Connecting;
    // A limit of its own beside ENet's timeout: whichever comes first leads to ConnectFailed,
    // through Poll or through OnDisconnected.
    connectDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(connectSeconds));
}

// Ends an attempt that never got through. Pending requests survive the switch to the embedded
// server, since none of them was sent; they fail here only when there is no fallback or it gives
// no port.
void LobbyClient::ConnectFailed() {
    if (peer) enet_peer_reset(peer);
    peer = nullptr;
    state = State::Idle;
    if (allowEmbedded && StartEmbedded && !embeddedTried) {
        // Set before the try, so if the embedded server cannot be reached either, the next call
        // here ends in FailAll instead of looping.
        embeddedTried = true;
        const std::uint16_t port = StartEmbedded(serverPort);
        if (port != 0) {
            Log::Infof("NET online: no lobby server at {}, using the one in this game on 127.0.0.1:{}",
                       ServerText(), port);
            serverHost = "127.0.0.1";
            serverPort = port;
            Connect();
            return;
        }
    }
    Log::Warningf("NET online: no lobby server at {}", ServerText());
    FailAll(OnlineResult::NoConnection);
}

void LobbyClient::OnConnected() {
    state = State::Connected;
    Log::Infof("NET online: connected to the lobby server {}", ServerText());
    if (everConnected && resumeLogin) {
        // Sent first on the reliable, ordered channel, so the server knows us before the rest.
        nlohmann::json again = *resumeLogin;
        // Id 0 is never given to a request, so OnReceived handles the answer in a branch of its
        // own and completes nothing.
        again["id"] = 0;
        const std::string body = again.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        enet_peer_send(peer, 0, enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    everConnected = true;
    // No deadline means not sent yet; Send sets it, so a request does not go out twice.
    for (auto& [id, p] : pending)
        if (!p.deadline) Send(id, p);
    enet_host_flush(host);
}

// The time limit starts here and not in Request, so waiting for the connection does not use it up.
void LobbyClient::Send(std::uint32_t id, Outstanding& p) {
    p.request["id"] = id;
    // Bytes that are not valid UTF-8 become the replacement character; by default dump would throw
    // on them.
    const std::string body = p.request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    p.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(requestSeconds));
    enet_peer_send(peer, 0, enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE));
}

void LobbyClient::OnReceived(const std::uint8_t* data, std::size_t size) {
    const auto reply = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!reply.is_object() || !reply.contains("id") || !reply["id"].is_number_integer()) return;
    const auto id = reply["id"].get<long long>();
    // Checked before the cast to 32 bits, which would turn 4294967297 into 1 and complete another
    // request.
    if (id < 0 || id > 0xffffffffll) return;
    if (id == 0) {
        if (Text(reply, "result") != "Success")
            Log::Warningf("NET online: the lobby server did not take the sign-in back ({})",
                          Text(reply, "result"));
        return;
    }
    auto it = pending.find(static_cast<std::uint32_t>(id));
    // A reply that comes after its request timed out finds no entry and is dropped.
    if (it == pending.end()) return;
    Reply done = std::move(it->second.done);
    pending.erase(it);
    Finish(std::move(done), OnlineResults::FromName(Text(reply, "result")), reply);
}

void LobbyClient::OnDisconnected() {
    peer = nullptr;
    // Read before the state is reset: a loss while connecting is a failed attempt and may still
    // use the fallback, while a loss when connected fails every pending request.
    const bool wasUp = state == State::Connected;
    state = State::Idle;
    if (!wasUp) {
        ConnectFailed();
        return;
    }
    Log::Warningf("NET online: lost the lobby server {}", ServerText());
    FailAll(OnlineResult::NoConnection);
}

void LobbyClient::FailAll(OnlineResult result) {
    // The loop may run over pending because Finish calls nobody; it only appends to finished.
    for (auto& [id, p] : pending)
        Finish(std::move(p.done), result);
    pending.clear();
}

// Completions wait here for Poll, so a caller's function does not run inside its own Request, even
// when that fails at once. An empty function is left out.
void LobbyClient::Finish(Reply done, OnlineResult result, nlohmann::json reply) {
    if (done) finished.push_back({std::move(done), result, std::move(reply)});
}

void LobbyClient::Disconnect() {
    if (peer) {
        // This call raises no disconnect event, so the peer, the state and the pending requests
        // are settled here.
        enet_peer_disconnect_now(peer, 0);
        peer = nullptr;
    }
    state = State::Idle;
    FailAll(OnlineResult::NoConnection);
}

// Takes a request or refuses it with a queued result. The 16 bytes in the size check are the id
// field at its longest: the quoted key and colon take 5, 4294967295 takes 10 and the comma 1.
void LobbyClient::Request(nlohmann::json request, Reply done) {
    if (!EnsureHost()) {
        Finish(std::move(done), OnlineResult::NoConnection);
        return;
    }
    if (static_cast<int>(pending.size()) >= MaxPending) {
        Finish(std::move(done), OnlineResult::LimitExceeded);
        return;
    }
    // The id is a number of at most ten digits, so the size check holds for the request as sent.
    if (request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() + 16 >
        LobbyProtocol::MaxPacketBytes) {
        Finish(std::move(done), OnlineResult::InvalidParameters);
        return;
    }
    const std::uint32_t id = nextId++;
    // Zero belongs to the repeated login, so the count goes from 4294967295 to 1.
    if (nextId == 0) nextId = 1;
    auto& p = pending[id];
    p.done = std::move(done);
    p.request = std::move(request);
    if (state == State::Connected) {
        Send(id, p);
        enet_host_flush(host);
    } else {
        // While an attempt is running this does nothing. It may also fail at once and clear
        // pending, so p must not be used after it.
        Connect();
    }
}

// The order matters: waiting replies are taken before deadlines are checked, so a slow frame does
// not time out a request whose answer has already arrived. Completions come last and deliver what
// the steps before them queued.
void LobbyClient::Poll() {
    if (host) {
        ENetEvent event;
        // Each event may change the state; a failed service call ends the pass.
        while (host && enet_host_service(host, &event, 0) > 0) {
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                OnConnected();
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                OnReceived(event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                OnDisconnected();
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
            }
        }
        const auto now = Clock::now();
        if (state == State::Connecting && now >= connectDeadline) ConnectFailed();
        for (auto it = pending.begin(); it != pending.end();) {
            // A request not yet sent has no deadline and cannot time out here; the connect
            // deadline covers it.
            if (it->second.deadline && now >= *it->second.deadline) {
                Finish(std::move(it->second.done), OnlineResult::TimedOut);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    const auto now = Clock::now();
    // Due timers leave the list before they run, because a function that adds a timer would
    // invalidate the iterator.
    std::vector<Timer> due;
    for (auto it = timers.begin(); it != timers.end();) {
        if (now >= it->due) {
            due.push_back(std::move(*it));
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& t : due)
        t.fn();
    std::vector<Finished> ready;
    // A completion may queue new results through Request; after the swap those wait for the next
    // Poll. The loop reads only the local list, even if a completion drops this client.
    ready.swap(finished);
    for (Finished& f : ready)
        Guarded([&] { f.done(f.result, f.reply); }, "NET online: a lobby completion");
}

void LobbyClient::Login(const std::string& deviceId, const std::string& displayName,
                        std::function<void(OnlineResult, const std::string&, const std::string&)> done) {
    nlohmann::json request = {{"op", "login"}, {"deviceId", deviceId}, {"name", displayName}};
    lastLogin = request;
    Request(request, [this, request, done = std::move(done)](OnlineResult r, const nlohmann::json& reply) {
        const std::string user = Text(reply, "userId");
        const std::string token = Text(reply, "continuance");
        // A Success without a well-formed user id is turned into a failure, so the caller never
        // gets Success with an empty id.
        if (r == OnlineResult::Success && !LobbyProtocol::IsHexId(user)) r = OnlineResult::InvalidRequest;
        // Saves the request this reply belongs to, as lastLogin may hold a later one. Only an
        // accepted login is repeated after a reconnect.
        if (r == OnlineResult::Success) resumeLogin = request;
        done(r, r == OnlineResult::Success ? user : "", LobbyProtocol::IsHexId(token) ? token : "");
    });
}

void LobbyClient::CreateUser(const std::string& continuance,
                             std::function<void(OnlineResult, const std::string&)> done) {
    Request({{"op", "createUser"}, {"continuance", continuance}},
            [this, done = std::move(done)](OnlineResult r, const nlohmann::json& reply) {
                const std::string user = Text(reply, "userId");
                if (r == OnlineResult::Success && !LobbyProtocol::IsHexId(user)) r = OnlineResult::InvalidRequest;
                // From now on a reconnect repeats the last login, not this createUser.
                if (r == OnlineResult::Success) resumeLogin = lastLogin;
                done(r, r == OnlineResult::Success ? user : "");
            });
}

void LobbyClient::CreateLobby(const std::string& bucket, int maxMembers,
                              std::function<void(OnlineResult, const std::string&)> done) {
    Request({{"op", "createLobby"}, {"bucket", bucket}, {"maxMembers", maxMembers}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json& reply) {
                const std::string id = Text(reply, "lobbyId");
                if (r == OnlineResult::Success && !LobbyProtocol::IsPlainText(id, LobbyProtocol::MaxValueBytes))
                    r = OnlineResult::InvalidRequest;
                done(r, r == OnlineResult::Success ? id : "");
            });
}

void LobbyClient::UpdateLobby(const std::string& lobbyId, const std::map<std::string, std::string>& attributes,
                              const std::vector<std::string>& unique, Done done) {
    Request({{"op", "updateLobby"}, {"lobbyId", lobbyId}, {"attributes", attributes}, {"unique", unique}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json&) { done(r); });
}

void LobbyClient::Search(const Query& query,
                         std::function<void(OnlineResult, const std::vector<std::optional<LobbyRecord>>&)> done) {
    Request({{"op", "search"},
             {"bucket", query.bucket},
             {"equals", query.equals},
             {"minFreeSlots", query.minFreeSlots},
             {"maxResults", query.maxResults}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json& reply) {
                std::vector<std::optional<LobbyRecord>> found;
                // A Success without a lobbies array gives an empty list. An entry that cannot be
                // read stays as an empty optional, so the places match those in the reply.
                if (r == OnlineResult::Success && reply.contains("lobbies") && reply["lobbies"].is_array())
                    for (const auto& item : reply["lobbies"])
                        found.push_back(LobbyRecord::FromJson(item));
                done(r, found);
            });
}

void LobbyClient::Join(const std::string& lobbyId, std::function<void(OnlineResult, const LobbyRecord&)> done) {
    Request({{"op", "join"}, {"lobbyId", lobbyId}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json& reply) {
                LobbyRecord record;
                if (r == OnlineResult::Success) {
                    // A reply without a readable lobby is no Success; on failure the caller gets a
                    // default record.
                    auto read = reply.contains("lobby") ? LobbyRecord::FromJson(reply["lobby"]) : std::nullopt;
                    if (read)
                        record = std::move(*read);
                    else
                        r = OnlineResult::InvalidRequest;
                }
                done(r, record);
            });
}

void LobbyClient::LeaveLobby(const std::string& lobbyId, Done done) {
    Request({{"op", "leave"}, {"lobbyId", lobbyId}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json&) {
                // The wrapper itself is never empty, so Finish queues it and the optional done is
                // checked here, as in the three methods below.
                if (done) done(r);
            });
}

void LobbyClient::DestroyLobby(const std::string& lobbyId, Done done) {
    Request({{"op", "destroy"}, {"lobbyId", lobbyId}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json&) {
                if (done) done(r);
            });
}

void LobbyClient::Register(const std::string& socketName, std::uint16_t port, Done done) {
    Request({{"op", "register"}, {"socket", socketName}, {"port", port}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json&) {
                if (done) done(r);
            });
}

void LobbyClient::Unregister(const std::string& socketName, Done done) {
    Request({{"op", "unregister"}, {"socket", socketName}},
            [done = std::move(done)](OnlineResult r, const nlohmann::json&) {
                if (done) done(r);
            });
}

void LobbyClient::Resolve(const std::string& hostUserId, const std::string& socketName, double waitSeconds,
                          std::function<void(OnlineResult, const std::string&, std::uint16_t)> done) {
    // One end time is fixed for all attempts; a negative wait counts as zero, which leaves a
    // single attempt.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(std::max(0.0, waitSeconds)));
    ResolveAttempt(hostUserId, socketName, until, std::move(done));
}

void LobbyClient::ResolveAttempt(std::string hostUserId, std::string socketName, Clock::time_point until,
                                 std::function<void(OnlineResult, const std::string&, std::uint16_t)> done) {
    nlohmann::json request = {{"op", "resolve"}, {"userId", hostUserId}, {"socket", socketName}};
    Request(request, [this, hostUserId, socketName, until, done = std::move(done)](
                         OnlineResult r, const nlohmann::json& reply) mutable {
        // Only NotFound is tried again, and only if the next attempt would start before the end.
        // With a wait of 1 second and instant replies, attempts start at about 0, 0.25, 0.5 and
        // 0.75 seconds; the next would fall on the end, so NotFound is passed on.
        if (r == OnlineResult::NotFound && Clock::now() + std::chrono::milliseconds(250) < until) {
            timers.push_back({Clock::now() + std::chrono::milliseconds(250),
                              [this, hostUserId, socketName, until, done = std::move(done)]() mutable {
                                  ResolveAttempt(hostUserId, socketName, until, std::move(done));
                              }});
            return;
        }
        const std::string address = Text(reply, "address");
        // Read wide and checked before the cast to 16 bits, which would turn 65537 into 1. A
        // missing port counts as 0 and is refused.
        const long long port =
            reply.contains("port") && reply["port"].is_number_integer() ? reply["port"].get<long long>() : 0;
        if (r == OnlineResult::Success &&
            (!LobbyProtocol::IsPlainText(address, 64) || port <= 0 || port > 65535))
            r = OnlineResult::InvalidRequest;
        done(r, r == OnlineResult::Success ? address : "",
             r == OnlineResult::Success ? static_cast<std::uint16_t>(port) : 0);
    });
}
