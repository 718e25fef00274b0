#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

/// Guest to host, reliable: who is joining.
struct NetHello {
    int Version = 0;
    /// the guest device's name; on arrival at most NameLength characters, no control characters
    std::string Name;
    std::string Car;
    bool operator==(const NetHello&) const = default;
};

/// Host to guest, reliable: a refusal (Accepted false, only Reason set) or the room's roster.
struct NetWelcome {
    bool Accepted = false;
    std::string Reason;
    std::string HostCar;
    std::string GuestCar;
    std::string Ball;
    int Slot = 0;
    /// 1 or 2 on arrival
    int TeamSize = 0;
    /// car id per seat, joined by ","
    std::string Cars;
    /// one character a seat: "1" for a person, "0" for a bot
    std::string Humans;
    /// 0 room, 1 match
    int Phase = 0;
    /// per seat "1" ready, else "0"
    std::string Ready;
    int HostSlot = 0;
    bool Quick = false;
    /// six digits, or "" (a quick or LAN room); anything else arrives as ""
    std::string Code;
    bool operator==(const NetWelcome&) const = default;
};

/// Guest to host, reliable: a seat request and the ready flag.
struct NetSeat {
    /// seat wanted, -1 for none
    int Want = -1;
    /// 1 ready, 0 not, -1 no change
    int Ready = -1;
    bool operator==(const NetSeat&) const = default;
};

/// Guest to host, unreliable: one input packet.
struct NetInputs {
    std::vector<uint8_t> Data;
    bool operator==(const NetInputs&) const = default;
};

/// Host to guest, unreliable: one state packet.
struct NetStatePacket {
    std::vector<uint8_t> Data;
    bool operator==(const NetStatePacket&) const = default;
};

using NetMessage = std::variant<NetHello, NetWelcome, NetSeat, NetInputs, NetStatePacket>;

/// The wire form of the five messages: a type byte, then the fields in record order. A missing string
/// or array on the wire reads as an empty one. Decoding refuses (nullopt) a message of unknown type,
/// with a field that runs past its end or over its cap, or with bytes left over.
class NetMessages {
public:
    enum class Type : uint8_t { Hello = 1, Welcome = 2, Seat = 3, Inputs = 4, State = 5 };
    /// longest text field accepted (bytes)
    static constexpr int MaxText = 256;
    /// longest byte array accepted (bytes): a packet writer's whole buffer
    static constexpr int MaxData = 2048;
    /// a guest's name is cut to this many characters on arrival
    static constexpr int NameLength = 32;

    static std::vector<uint8_t> Encode(const NetMessage& m);
    static std::optional<NetMessage> Decode(std::span<const uint8_t> data);

    /// Printable text only: control characters and broken UTF-8 dropped, cut to `characters` code points.
    static std::string CleanName(std::string_view s, int characters);
};
