// vorbund-lobbyd: the online lobby service. Usage:
//   vorbund-lobbyd [--bind ADDRESS] [--port PORT] [--redis HOST:PORT]
// Without --redis the lobbies live in this process's memory; with it, in that Redis server, shared by
// every vorbund-lobbyd that names the same one.
#include "Engine/Core/Log.h"
#include "Engine/Online/LobbyProtocol.h"
#include "Server/LobbyServer.h"
#include "Server/MemoryLobbyStore.h"
#include "Server/RedisLobbyStore.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <memory>
#include <string>

namespace {
// Shared between the signal handler and the main flow, and atomic because a signal can arrive at
// any point of the run.
std::atomic<bool> stopRequested{false};

void OnSignal(int) {
    stopRequested = true;
}

// Status 2 marks a bad command line, apart from the 1 that main returns when Redis or the
// listening port cannot be opened.
int Usage(const std::string& why) {
    Log::Errorf("LOBBY {}", why);
    Log::Error("LOBBY usage: vorbund-lobbyd [--bind ADDRESS] [--port PORT] [--redis HOST:PORT]");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::string bind = "0.0.0.0";
    unsigned port = LobbyProtocol::DefaultPort;
    std::optional<std::pair<std::string, std::uint16_t>> redis;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch below, so a lone "--port" ends
        // in "unknown option --port".
        const bool hasValue = i + 1 < argc;
        if (arg == "--bind" && hasValue) {
            bind = argv[++i];
        } else if (arg == "--port" && hasValue) {
            const std::string v = argv[++i];
            // The whole text must be a number: "80x" stops at the x and is refused, "-1" does not
            // parse as unsigned, and 70000 parses but fails the range check. The cast to 16 bits
            // before Listen therefore loses nothing.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (ec != std::errc() || end != v.data() + v.size() || port > 65535)
                return Usage("--port needs a number from 0 to 65535");
        } else if (arg == "--redis" && hasValue) {
            redis = LobbyProtocol::ParseEndpoint(argv[++i]);
            if (!redis) return Usage("--redis needs HOST:PORT");
        } else {
            return Usage("unknown option " + arg);
        }
    }

    std::unique_ptr<LobbyStore> store;
    if (redis) {
        auto r = std::make_unique<RedisLobbyStore>(redis->first, redis->second);
        // Open belongs to RedisLobbyStore and not to LobbyStore, so it has to run before the
        // pointer moves into store.
        if (const std::string error = r->Open(); !error.empty()) {
            Log::Errorf("LOBBY {}", error);
            return 1;
        }
        store = std::move(r);
    } else {
        store = std::make_unique<MemoryLobbyStore>();
    }
    // The server is given a reference to the store; store is declared first and so outlives it.
    LobbyServer server(*store);
    if (const std::string error = server.Listen(bind, static_cast<std::uint16_t>(port)); !error.empty()) {
        Log::Errorf("LOBBY {}", error);
        return 1;
    }
    // The handlers go in only once the server listens; until then a signal has its default effect
    // and ends the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Tests and scripts read the port from this line.
    Log::Infof("LOBBY listening on {}:{} ({})", bind, server.Port(), store->Name());
    server.Run(stopRequested);
    Log::Info("LOBBY stopped");
    return 0;
}
