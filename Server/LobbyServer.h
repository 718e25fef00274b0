#pragma once
#include "Server/LobbyService.h"

#include <atomic>
#include <cstdint>
#include <string>

typedef struct _ENetHost ENetHost;

/// vorbund-lobbyd's network side: an ENet host whose connections each speak the lobby protocol on
/// channel 0. A request that is too large, unreadable or sent too fast still gets its one reply (or,
/// past the service's limit of bad requests, the connection is dropped); none stalls the others.
class LobbyServer {
public:
    static constexpr int MaxConnections = 1024;

    explicit LobbyServer(LobbyStore& store);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    /// Binds the address ("0.0.0.0" for every interface) and port (0: a free one). "" when that
    /// worked, else why not.
    std::string Listen(const std::string& bindAddress, std::uint16_t port);
    /// The port it listens on; 0 before Listen.
    std::uint16_t Port() const;
    /// Handles what arrives within timeoutMs (0: only what is there).
    void Service(int timeoutMs);
    /// Services until stop is set, waking at least every 10 ms to look at it.
    void Run(const std::atomic<bool>& stop);
    LobbyService& Requests() { return service; }

private:
    void Receive(std::uint32_t connection, void* peer, const std::uint8_t* data, std::size_t size);

    LobbyService service;
    ENetHost* host = nullptr;
    std::uint32_t nextConnection = 1;
};
