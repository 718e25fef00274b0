/*
 * Runs one lobby server per process on a background thread; the gate guards the running pointer,
 * which is set only once the server is listening.
 */
#include "Server/EmbeddedLobby.h"

#include "Engine/Core/Log.h"
#include "Server/LobbyServer.h"
#include "Server/MemoryLobbyStore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
struct Embedded {
    // The server holds on to the store, so the store comes first: it is built before the server
    // and destroyed after it.
    MemoryLobbyStore store;
    LobbyServer server{store};
    std::atomic<bool> stop{false};
    std::thread thread;
};
std::mutex gate;
std::unique_ptr<Embedded> running;
} // namespace

std::uint16_t EmbeddedLobby::Start(std::uint16_t port) {
    std::lock_guard lock(gate);
    if (running) return running->server.Port();
    auto e = std::make_unique<Embedded>();
    std::string error = e->server.Listen("127.0.0.1", port);
    if (!error.empty() && port != 0) error = e->server.Listen("127.0.0.1", 0);
    if (!error.empty()) {
        Log::Warningf("LOBBY could not start in the game: {}", error);
        return 0;
    }
    const std::uint16_t bound = e->server.Port();
    Embedded* raw = e.get();
    e->thread = std::thread([raw] { raw->server.Run(raw->stop); });
    running = std::move(e);
    Log::Infof("LOBBY listening on 127.0.0.1:{} (in the game, memory)", bound);
    return bound;
}

void EmbeddedLobby::Stop() {
    std::unique_ptr<Embedded> e;
    {
        std::lock_guard lock(gate);
        // Taken out under the gate but joined outside it, so Start and Running need not wait for
        // the thread to end.
        e = std::move(running);
    }
    if (!e) return;
    e->stop = true;
    if (e->thread.joinable()) e->thread.join();
}

bool EmbeddedLobby::Running() {
    std::lock_guard lock(gate);
    return running != nullptr;
}
