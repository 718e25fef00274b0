/*
 * Checks how records become bytes and what is accepted on the way back. Some tests pass a record
 * through Encode and Decode; others build bytes by hand or with MessageWriter, to reach forms that
 * Encode is not asked for. Decode refuses a message that is cut, too long or of unknown type, but
 * corrects text and numbers that are merely out of bounds, so a round trip is exact only for
 * values already within the rules.
 */
#include "Engine/Net/MessageWriter.h"
#include "Runtime/Net/NetMessages.h"

#include <gtest/gtest.h>

TEST(NetMessages, EveryRecordRoundTrips) {
    NetWelcome roster;
    roster.Accepted = true;
    roster.HostCar = "octane";
    roster.GuestCar = "dominus";
    roster.Ball = "classic";
    roster.Slot = 2;
    roster.TeamSize = 2;
    roster.Cars = "octane,bot,dominus,bot";
    roster.Humans = "1011";
    roster.Phase = 1;
    roster.Ready = "1001";
    roster.HostSlot = 0;
    roster.Quick = true;
    roster.Code = "042917";
    NetWelcome refusal;
    refusal.Reason = "THE ROOM IS FULL";
    refusal.TeamSize = 1;
    // Besides usual values these cover negative numbers, both ends of the 32-bit range, empty
    // texts and arrays, and a large state.
    const NetMessage cases[] = {
        NetHello{3, "Pixel 7", "octane"},
        NetHello{-70000, "", ""},
        roster,
        refusal,
        NetSeat{-1, -1},
        NetSeat{3, 1},
        NetSeat{INT32_MIN, INT32_MAX},
        NetInputs{{1, 2, 3, 250}},
        NetInputs{},
        NetStatePacket{std::vector<uint8_t>(1200, 7)},
    };
    for (const NetMessage& m : cases) {
        const std::vector<uint8_t> bytes = NetMessages::Encode(m);
        // The type byte is the variant's index plus one, so a hello at index 0 is type 1.
        // Reordering the variant's alternatives would change the format.
        EXPECT_EQ(bytes[0], m.index() + 1) << "type byte";
        const std::optional<NetMessage> back = NetMessages::Decode(bytes);
        ASSERT_TRUE(back) << m.index();
        EXPECT_EQ(*back, m) << m.index();
    }
}

TEST(NetMessages, AHelloIsFramedFieldByField) {
    const std::vector<uint8_t> bytes = NetMessages::Encode(NetHello{3, "Ab", ""});
    // After the type byte, numbers and text lengths are written doubled when not negative: 3
    // becomes 0x06 and the length 2 becomes 0x04. The empty text is a lone zero length.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0x06, 0x04, 'A', 'b', 0x00}));
}

TEST(NetMessages, MissingFieldsReadAsEmpty) {
    MessageWriter w(static_cast<uint8_t>(NetMessages::Type::Hello));
    w.Int(3);
    // A missing string is written differently from an empty one, yet reads back as empty and is
    // not refused.
    w.MissingString();
    w.MissingString();
    const auto hello = NetMessages::Decode(w.Data());
    ASSERT_TRUE(hello);
    EXPECT_EQ(std::get<NetHello>(*hello), (NetHello{3, "", ""}));
    MessageWriter s(static_cast<uint8_t>(NetMessages::Type::State));
    // A length of -1 marks a missing array.
    s.Int(-1);
    const auto state = NetMessages::Decode(s.Data());
    ASSERT_TRUE(state);
    EXPECT_TRUE(std::get<NetStatePacket>(*state).Data.empty());
}

TEST(NetMessages, MalformedMessagesAreRefused) {
    std::vector<uint8_t> hello = NetMessages::Encode(NetHello{3, "Guest", "octane"});
    std::vector<std::pair<std::vector<uint8_t>, const char*>> cases = {
        {{}, "empty"},
        {{0}, "type 0"},
        {{6, 0}, "type 6"},
        {{3, 0x02}, "a seat without its second field"},
    };
    std::vector<uint8_t> trailing = hello;
    trailing.push_back(0);
    cases.push_back({trailing, "a byte left over"});
    // Tries each shorter length. The hello takes 15 bytes, so there are 14 cuts; the length 0 is
    // already the first case.
    for (size_t n = 1; n < hello.size(); ++n)
        cases.push_back({std::vector<uint8_t>(hello.begin(), hello.begin() + static_cast<std::ptrdiff_t>(n)), "cut"});
    MessageWriter big(static_cast<uint8_t>(NetMessages::Type::Inputs));
    // One byte over the cap and otherwise complete, so only the cap can refuse it. The long text
    // below is built the same way, with its second string present.
    big.Bytes(std::vector<uint8_t>(NetMessages::MaxData + 1, 0));
    cases.push_back({big.Data(), "an array over the cap"});
    MessageWriter text(static_cast<uint8_t>(NetMessages::Type::Hello));
    text.Int(3);
    text.String(std::string(NetMessages::MaxText + 1, 'a'));
    text.String("");
    cases.push_back({text.Data(), "a text over the cap"});
    for (const auto& [bytes, what] : cases)
        EXPECT_FALSE(NetMessages::Decode(bytes)) << what << " (" << bytes.size() << " bytes)";
}

TEST(NetMessages, PeerTextIsTamedOnArrival) {
    // The line break and the escape character are removed, then the rest is cut to 32: 4 + 16 + 3
    // characters leave room for 9 of the 60 x. A line break left in could start a line of its own
    // wherever the name is printed.
    const auto hello = NetMessages::Decode(NetMessages::Encode(
        NetHello{3, "Evil\nNET guest 9 left\x1b[2J" + std::string(60, 'x'), "octane"}));
    ASSERT_TRUE(hello);
    const std::string name = std::get<NetHello>(*hello).Name;
    EXPECT_EQ(name, "EvilNET guest 9 left[2Jxxxxxxxxx");
    EXPECT_EQ(name.size(), 32u);

    NetWelcome w;
    w.Accepted = true;
    // Team sizes are pulled to the nearest of 1 and 2, so 7 gives 2 and -4 gives 1. A bad code is
    // emptied, not trimmed: this one has a letter, the next a seventh digit.
    w.TeamSize = 7;
    w.Code = "12345x";
    auto back = std::get<NetWelcome>(*NetMessages::Decode(NetMessages::Encode(w)));
    EXPECT_EQ(back.TeamSize, 2) << "a team size past 2 would wait for seats that never come";
    EXPECT_EQ(back.Code, "") << "a room code is six digits or nothing";
    w.TeamSize = -4;
    w.Code = "1234567";
    back = std::get<NetWelcome>(*NetMessages::Decode(NetMessages::Encode(w)));
    EXPECT_EQ(back.TeamSize, 1);
    EXPECT_EQ(back.Code, "");
}

TEST(NetMessages, CleanNameKeepsCharactersNotBytes) {
    // keep counts characters, so 3 keeps nine bytes of the Japanese name. Broken sequences are
    // dropped whole and the text around them stays. Some literals are split before a b because a
    // hex escape would otherwise take it as another digit.
    const struct {
        std::string in;
        int keep;
        std::string out;
    } cases[] = {
        {"Zoë's phone", 32, "Zoë's phone"},
        {"日本語のなまえ", 3, "日本語"},
        {"a\xC3", 32, "a"},                  // a lead byte with nothing after it
        {"a\xC0\xAF" "b", 32, "ab"},         // an over-long slash
        {"a\xED\xA0\x80" "b", 32, "ab"},     // a surrogate
        {"a\xC2\x85" "b\x7F", 32, "ab"},     // C1 next-line and DEL
        {"a\xE2\x80\xA8" "b", 32, "ab"},     // line separator
        {"\xF0\x9F\x9A\x97 go", 32, "\xF0\x9F\x9A\x97 go"},
        {"", 32, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetMessages::CleanName(c.in, c.keep), c.out) << c.in;
}
