/*
 * Turns the play messages into bytes and reads them back. Encode visits the variant with Encoder,
 * which writes the type byte and then the fields; Decode lets Read pick a record by that byte and
 * keeps the result only if the reader is done. The calls pass values without names, so the write
 * order in Encoder and the read order in Read must change together. The name in a hello goes
 * through CleanName on the way in, not on the way out.
 */
#include "Runtime/Net/NetMessages.h"

#include "Engine/Net/MessageReader.h"
#include "Engine/Net/MessageWriter.h"
#include "Engine/Online/LobbyProtocol.h"

#include <algorithm>

namespace {
struct Encoder {
    std::vector<uint8_t> operator()(const NetHello& h) const {
        MessageWriter w(static_cast<uint8_t>(NetMessages::Type::Hello));
        w.Int(h.Version);
        w.String(h.Name);
        w.String(h.Car);
        return w.Take();
    }
    std::vector<uint8_t> operator()(const NetWelcome& m) const {
        MessageWriter w(static_cast<uint8_t>(NetMessages::Type::Welcome));
        w.Bool(m.Accepted);
        for (const std::string* s : {&m.Reason, &m.HostCar, &m.GuestCar, &m.Ball})
            w.String(*s);
        w.Int(m.Slot);
        w.Int(m.TeamSize);
        w.String(m.Cars);
        w.String(m.Humans);
        w.Int(m.Phase);
        w.String(m.Ready);
        w.Int(m.HostSlot);
        w.Bool(m.Quick);
        w.String(m.Code);
        return w.Take();
    }
    std::vector<uint8_t> operator()(const NetSeat& s) const {
        MessageWriter w(static_cast<uint8_t>(NetMessages::Type::Seat));
        w.Int(s.Want);
        w.Int(s.Ready);
        return w.Take();
    }
    std::vector<uint8_t> operator()(const NetInputs& m) const {
        MessageWriter w(static_cast<uint8_t>(NetMessages::Type::Inputs));
        w.Bytes(m.Data);
        return w.Take();
    }
    std::vector<uint8_t> operator()(const NetStatePacket& m) const {
        MessageWriter w(static_cast<uint8_t>(NetMessages::Type::State));
        w.Bytes(m.Data);
        return w.Take();
    }
};

std::string Text(MessageReader& r) {
    // An absent string turns into an empty one so that the caller can read on; whether the message
    // stands as a whole is settled by the Done check in Decode.
    return r.String(NetMessages::MaxText).value_or(std::string());
}

std::vector<uint8_t> Data(MessageReader& r) {
    return r.Bytes(NetMessages::MaxData).value_or(std::vector<uint8_t>());
}

std::optional<NetMessage> Read(MessageReader& r) {
    switch (static_cast<NetMessages::Type>(r.Type())) {
    case NetMessages::Type::Hello: {
        NetHello h;
        h.Version = r.Int();
        // Text caps the bytes at 256; this caps the characters at 32, which can take up to 128
        // bytes in UTF-8.
        h.Name = NetMessages::CleanName(Text(r), NetMessages::NameLength);
        h.Car = Text(r);
        return h;
    }
    case NetMessages::Type::Welcome: {
        NetWelcome m;
        m.Accepted = r.Bool();
        for (std::string* s : {&m.Reason, &m.HostCar, &m.GuestCar, &m.Ball})
            *s = Text(r);
        m.Slot = r.Int();
        // Anything but 2 plays as 1; a larger number would wait for seats that never come.
        m.TeamSize = std::clamp(r.Int(), 1, 2);
        m.Cars = Text(r);
        m.Humans = Text(r);
        m.Phase = r.Int();
        m.Ready = Text(r);
        m.HostSlot = r.Int();
        m.Quick = r.Bool();
        m.Code = Text(r);
        // A code of the wrong form does not refuse the welcome: only the code is emptied, and the
        // rest of the roster still applies.
        if (!LobbyProtocol::IsRoomCode(m.Code)) m.Code.clear();
        return m;
    }
    case NetMessages::Type::Seat: {
        NetSeat s;
        s.Want = r.Int();
        s.Ready = r.Int();
        return s;
    }
    case NetMessages::Type::Inputs:
        return NetInputs{Data(r)};
    case NetMessages::Type::State:
        return NetStatePacket{Data(r)};
    }
    // Reached when the type byte matches none of the cases, as the switch has no default.
    return std::nullopt;
}
} // namespace

std::vector<uint8_t> NetMessages::Encode(const NetMessage& m) {
    return std::visit(Encoder{}, m);
}

std::optional<NetMessage> NetMessages::Decode(std::span<const uint8_t> data) {
    MessageReader r(data);
    std::optional<NetMessage> m = Read(r);
    if (!m || !r.Done()) return std::nullopt;
    return m;
}

std::string NetMessages::CleanName(std::string_view s, int characters) {
    std::string out;
    int kept = 0;
    size_t i = 0;
    while (i < s.size() && kept < characters) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so 0xC3 starts two bytes, and with 0xA9
        // behind it the code point is 3 << 6 | 0x29 = 0xE9. A continuation byte on its own, such
        // as 0xA9, gives length 0 and is dropped.
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        uint32_t cp = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        // Over-long forms, surrogates and values past Unicode are broken text too.
        static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // least holds the smallest value that needs each length: 0xC0 0xAF decodes to 0x2F, which
        // is below 0x80, so it is refused as a two-byte form.
        ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        if (ok && !control) {
            out.append(s.substr(i, len));
            ++kept;
        }
        // A control character is stepped over whole, but broken text only by one byte, so a good
        // character right behind a cut one is still found.
        i += ok ? len : 1;
    }
    return out;
}
