#pragma once
#include "Engine/Online/LobbyClient.h"

#include "Tests/Server/LobbyProcesses.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

/// Polls every lobby client until the test holds or the time is up; true when it held. The time is
/// generous: a loaded machine running the sanitizer build answers slowly.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 15.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        LobbyClient::PollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// A vorbund-lobbyd process on loopback at a free port, with the given extra arguments.
class LobbydProcess {
public:
    explicit LobbydProcess(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {VORBUND_LOBBYD, "--bind", "127.0.0.1", "--port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        process = std::make_unique<ChildProcess>(argv);
        if (auto p = process->WaitFor(R"(LOBBY listening on 127\.0\.0\.1:(\d+))")) port = std::uint16_t(std::stoi(*p));
    }
    std::uint16_t port = 0;
    std::unique_ptr<ChildProcess> process;
};

#define SKIP_WITHOUT_REDIS(redis)                                                                            \
    if (!(redis).Installed()) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh)";     \
    ASSERT_NE((redis).port, 0) << "redis-server did not start: " << (redis).process->Seen()

#include "Server/LobbyServer.h"
#include "Server/MemoryLobbyStore.h"

#include <atomic>

/// A lobby server in this process, in memory, on a loopback port of its own, on its own thread.
class ServerThread {
public:
    ServerThread() {
        error = server.Listen("127.0.0.1", 0);
        port = server.Port();
        if (error.empty()) thread = std::thread([this] { server.Run(stop); });
    }
    ~ServerThread() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    MemoryLobbyStore store;
    LobbyServer server{store};
    std::string error;
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

#include <enet/enet.h>

/// An ENet host that takes connections and never answers a request.
class SilentServer {
public:
    SilentServer() {
        enet_initialize();
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        host = enet_host_create(&a, 4, 1, 0, 0);
        port = host ? host->address.port : 0;
        thread = std::thread([this] {
            ENetEvent e;
            while (!stop)
                while (enet_host_service(host, &e, 5) > 0)
                    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        });
    }
    ~SilentServer() {
        stop = true;
        thread.join();
        enet_host_destroy(host);
    }
    ENetHost* host = nullptr;
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};
