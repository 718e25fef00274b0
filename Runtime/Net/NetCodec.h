#pragma once
#include "Runtime/Match/SimWorld.h"
#include "Runtime/Net/NetPad.h"
#include "Runtime/Net/NetReader.h"
#include "Runtime/Net/NetWriter.h"

#include <cstdint>
#include <span>
#include <vector>

/// The byte formats of online play: the state body (one saved world), the host's state packet (input
/// lead, the seats' last pads, a body) and the guest's input packet (its newest pads, newest first).
/// Pure functions, little-endian, floats as raw bits; no header or version inside.
///
/// A state record knows its world's sizes: its car and pad arrays have the world's lengths
/// (SimWorld::NewState), and cross references are world car indices, sent as one byte with 255 for
/// none. Readers refuse a malformed packet whole, with one warning line, and leave every output as it
/// was: wrong length, counts above the target's, a non-finite float, a rotation far from unit length,
/// a phase past Ended, a kickoff index below -1.
class NetCodec {
public:
    static constexpr uint8_t NoCar = 255;
    static constexpr int CarBytes = 167;
    static constexpr int BallBytes = 60;
    static constexpr int PadStateBytes = 9;
    static constexpr int MatchBytes = 22;
    static constexpr int BlastBytes = 22;

    /// bytes of a state body
    static constexpr int BodyLength(int cars, int pads) {
        return 4 + 1 + CarBytes * cars + BallBytes + 1 + PadStateBytes * pads + MatchBytes + BlastBytes;
    }
    /// bytes of a state packet in front of its body
    static constexpr int PacketHeaderLength(int pads) { return 3 + NetPad::Size * pads; }
    static constexpr int InputPacketLength(int count) { return 5 + NetPad::Size * count; }

    static void WriteState(NetWriter& w, const SimWorld::State& s);
    /// Reads one body that fills the rest of r. False, with s unchanged, when it is malformed. Cars
    /// and pads beyond the body's counts keep what they held.
    static bool ReadState(NetReader& r, SimWorld::State& s);
    /// lastBumped: the world index of the car last bumped, -1 for none.
    static void WriteCar(NetWriter& w, int worldCars, const CarController::State& c, int lastBumped);
    static CarController::State ReadCar(NetReader& r, int worldCars, int& lastBumped);
    static void WriteBall(NetWriter& w, int worldCars, const BallController::State& b, int lastTouch);
    static BallController::State ReadBall(NetReader& r, int worldCars, int& lastTouch);

    /// The wire byte of a world car index: 255 for none or one that is not a world car.
    static uint8_t Index(int worldCars, int car);
    /// The world car index of a wire byte, -1 (none) when it is not below the car count.
    static int Car(int worldCars, int i);

    /// The body bytes of one saved state; empty (and a warning) if it does not fit the writer.
    static std::vector<uint8_t> StateBody(NetWriter& w, const SimWorld::State& s);
    /// inputLead is clamped to 16 bits; at most 255 pads go in.
    static std::vector<uint8_t> StatePacket(NetWriter& w, std::span<const uint8_t> body,
                                            std::span<const NetPad> pads, int64_t inputLead);
    /// The tick of the body inside a state packet, -1 when the packet is too short to hold it.
    static int PacketTick(std::span<const uint8_t> data);
    /// Decodes a whole state packet: the pads go into `pads` as far as it reaches, the lead into
    /// inputLead, the body into s. All or nothing.
    static bool ReadStatePacket(std::span<const uint8_t> data, SimWorld::State& s, std::span<NetPad> pads,
                                int& inputLead);
    /// Entry i holds the pad of tick newestTick - i, from ring entry (newestTick - i) AND (ring size -
    /// 1). The ring's size must be a power of two; count is clamped to 0..255.
    static std::vector<uint8_t> InputPacket(NetWriter& w, int newestTick, std::span<const NetPad> ring,
                                            int count);
    /// Decodes an input packet into its newest tick and pads (newest first, canonical). All or nothing.
    /// Entry i belongs to tick newestTick - i: work it out in 64 bits, it may pass INT_MIN.
    static bool ReadInputPacket(std::span<const uint8_t> data, int& newestTick, std::vector<NetPad>& pads);

private:
    static const char* Decode(NetReader& r, SimWorld::State& s);
    static void WriteMatch(NetWriter& w, const MatchManager::State& m);
    static MatchManager::State ReadMatch(NetReader& r);
    static void WriteBlast(NetWriter& w, const GoalBlast::State& g);
    static GoalBlast::State ReadBlast(NetReader& r);
};
