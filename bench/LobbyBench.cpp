// Lobby operations per second on one server: create (with its label), search and join, in the service
// itself on each store, and as round trips from a client over ENet on loopback.
#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Server/LobbyServer.h"
#include "Server/LobbyService.h"
#include "Server/MemoryLobbyStore.h"
#include "Server/RedisLobbyStore.h"
#include "Tests/Server/LobbyProcesses.h"

#include <benchmark/benchmark.h>

#include <atomic>

using nlohmann::json;

namespace {
/// One service with n signed-in connections, each owning a labelled 1v1 quick lobby.
struct ServiceWorld {
    explicit ServiceWorld(LobbyStore& store) : service(store) {
        Log::SetConsole(false);
        service.rateLimited = false;
    }
    std::uint32_t SignIn() {
        const std::uint32_t conn = ++connections;
        service.Connected(conn, "127.0.0.1");
        json login = Ask(conn, {{"op", "login"}, {"deviceId", LobbyProtocol::NewHexId()}, {"name", "P"}});
        Ask(conn, {{"op", "createUser"}, {"continuance", login["continuance"]}});
        return conn;
    }
    std::string Open(std::uint32_t conn) {
        const json made = Ask(conn, {{"op", "createLobby"}, {"bucket", "vorbund:1"}, {"maxMembers", 2}});
        const std::string id = made["lobbyId"];
        Ask(conn, {{"op", "updateLobby"},
                   {"lobbyId", id},
                   {"attributes", {{"CODE", std::to_string(100000 + (++codes % 900000))}, {"MODE", "QUICK"}, {"TEAMS", "1"}}},
                   {"unique", {"CODE"}}});
        return id;
    }
    json Ask(std::uint32_t conn, json request) {
        request["id"] = 1;
        return service.Handle(conn, request);
    }
    LobbyService service;
    std::uint32_t connections = 0;
    int codes = 0;
};

/// A store for one benchmark: in memory, or on a redis-server of its own, started empty.
struct Store {
    explicit Store(bool onRedis) {
        if (!onRedis) {
            store = std::make_unique<MemoryLobbyStore>();
            return;
        }
        redis = std::make_unique<RedisProcess>();
        if (redis->port == 0) return;
        auto r = std::make_unique<RedisLobbyStore>("127.0.0.1", redis->port);
        if (r->Open().empty()) store = std::move(r);
    }
    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<LobbyStore> store;
};
} // namespace

/// Create and label a lobby, then end it (the connection's cap of four owned lobbies holds).
static void BM_LobbyCreate(benchmark::State& state) {
    Store s(state.range(0) == 1);
    if (!s.store) return state.SkipWithError("redis-server is not available");
    ServiceWorld world(*s.store);
    const std::uint32_t conn = world.SignIn();
    for (auto _ : state) {
        const std::string id = world.Open(conn);
        world.Ask(conn, {{"op", "destroy"}, {"lobbyId", id}});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LobbyCreate)->Arg(0)->Arg(1)->ArgName("redis")->UseRealTime();

/// A quick search (bucket, MODE, TEAMS, one free slot, ten results) among 200 open lobbies, half of
/// them full.
static void BM_LobbySearch(benchmark::State& state) {
    Store s(state.range(0) == 1);
    if (!s.store) return state.SkipWithError("redis-server is not available");
    ServiceWorld world(*s.store);
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t host = world.SignIn();
        const std::uint32_t guest = world.SignIn();
        const std::string full = world.Open(host);
        world.Open(host);
        world.Ask(guest, {{"op", "join"}, {"lobbyId", full}});
    }
    const std::uint32_t searcher = world.SignIn();
    const json search = {{"op", "search"}, {"bucket", "vorbund:1"}, {"equals", {{"MODE", "QUICK"}, {"TEAMS", "1"}}},
                         {"minFreeSlots", 1}, {"maxResults", 10}};
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Ask(searcher, search));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LobbySearch)->Arg(0)->Arg(1)->ArgName("redis")->UseRealTime();

/// Join and leave a 2v2 lobby.
static void BM_LobbyJoin(benchmark::State& state) {
    Store s(state.range(0) == 1);
    if (!s.store) return state.SkipWithError("redis-server is not available");
    ServiceWorld world(*s.store);
    const std::uint32_t host = world.SignIn();
    const std::uint32_t guest = world.SignIn();
    const std::string id = world.Open(host);
    for (auto _ : state) {
        world.Ask(guest, {{"op", "join"}, {"lobbyId", id}});
        world.Ask(guest, {{"op", "leave"}, {"lobbyId", id}});
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LobbyJoin)->Arg(0)->Arg(1)->ArgName("redis")->UseRealTime();

/// Requests over ENet on loopback to a server thread, 32 in flight at a time: what one lobby server
/// process answers per second, network and JSON included.
static void BM_LobbyRoundTrips(benchmark::State& state) {
    Log::SetConsole(false);
    MemoryLobbyStore store;
    LobbyServer server(store);
    if (!server.Listen("127.0.0.1", 0).empty()) return state.SkipWithError("no port");
    server.Requests().rateLimited = false;
    std::atomic<bool> stop{false};
    std::thread thread([&] { server.Run(stop); });
    LobbyClient client;
    client.allowEmbedded = false;
    client.SetServer("127.0.0.1", server.Port());
    const auto pump = [&](const std::function<bool()>& done) {
        while (!done())
            client.Poll();
    };
    std::string token;
    bool signedIn = false;
    client.Login(LobbyProtocol::NewHexId(), "B", [&](OnlineResult, const std::string&, const std::string& t) {
        client.CreateUser(t, [&](OnlineResult r, const std::string&) { signedIn = r == OnlineResult::Success; });
    });
    pump([&] { return signedIn; });
    LobbyClient::Query q{"vorbund:1", {{"MODE", "QUICK"}}, 1, 10};
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < 32; ++i)
            client.Search(q, [&](OnlineResult, const std::vector<std::optional<LobbyRecord>>&) { ++answered; });
        pump([&] { return answered == 32; });
    }
    state.SetItemsProcessed(state.iterations() * 32);
    stop = true;
    thread.join();
}
BENCHMARK(BM_LobbyRoundTrips)->UseRealTime();
