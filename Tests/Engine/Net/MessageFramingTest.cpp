/*
 * Writes messages and reads them back, and feeds hand-made bytes to the reader to see it refuse
 * them. A message is a type byte followed by fields without names or tags, so reads must come in
 * the order of the writes. Numbers and text lengths share one variable-length coding, and one bad
 * field puts the whole reader into a failed state.
 */
#include "Engine/Net/MessageReader.h"
#include "Engine/Net/MessageWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(MessageFraming, IntegersAreZigZagVarints) {
    // Zigzag turns v into 2v, or -2v - 1 when negative, so small numbers of either sign stay
    // short. Seven bits go into each byte, lowest first, with the top bit set if more follow. -300
    // becomes 599 = 4 * 128 + 87, so 87 with the top bit gives 0xD7, then 0x04.
    const struct {
        int32_t v;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {-1, {0x01}},
        {1, {0x02}},
        {63, {0x7E}},
        {-64, {0x7F}},
        {64, {0x80, 0x01}},
        {-300, {0xD7, 0x04}},
        {INT_MAX, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
        {INT_MIN, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        MessageWriter w(9);
        w.Int(c.v);
        std::vector<uint8_t> expected{9};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(w.Data(), expected) << c.v;
        MessageReader r(w.Data());
        EXPECT_EQ(r.Type(), 9);
        EXPECT_EQ(r.Int(), c.v);
        EXPECT_TRUE(r.Done()) << c.v;
    }
}

TEST(MessageFraming, MissingAndEmptyTextDiffer) {
    MessageWriter w(1);
    w.MissingString();
    w.String("");
    w.String("héllo");
    w.Bool(true);
    w.Bytes(std::vector<uint8_t>{1, 2, 3});
    MessageReader r(w.Data());
    EXPECT_EQ(r.String(64), std::nullopt);
    EXPECT_EQ(r.String(64), std::optional<std::string>(""));
    EXPECT_EQ(r.String(64), std::optional<std::string>("héllo"));
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Bytes(64), (std::optional<std::vector<uint8_t>>{{1, 2, 3}}));
    EXPECT_TRUE(r.Done());
}

TEST(MessageFraming, MalformedFieldsFailTheReader) {
    // Lengths are zigzag too: 0x06 is 3, 0x03 is -2 and 0x16 is 11. Four bytes carry 28 bits, so a
    // fifth may add only 4 more, and 0x1F has one too many. Where the cap is INT_MAX it refuses
    // nothing, so the bytes left must decide.
    const struct {
        std::vector<uint8_t> bytes;
        int cap;
        const char* what;
    } cases[] = {
        {{}, 10, "no type byte"},
        {{1}, 10, "no length"},
        {{1, 0x06, 'a', 'b'}, 10, "length 3 with 2 bytes left"},
        {{1, 0x03}, 10, "length -2"},
        {{1, 0x7F}, 10, "length -64"},
        {{1, 0x16, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}, 10, "11 bytes over a cap of 10"},
        {{1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 10, "a number of six bytes"},
        {{1, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 10, "a number past 32 bits"},
        {{1, 0xFE, 0xFF, 0xFF, 0xFF, 0x07}, INT_MAX, "a length of two billion"},
    };
    for (const auto& c : cases) {
        MessageReader r(c.bytes);
        EXPECT_EQ(r.String(c.cap), std::nullopt) << c.what;
        // Missing text also reads as nullopt, so only Ok tells a broken message from a missing
        // string.
        EXPECT_FALSE(r.Ok()) << c.what;
        EXPECT_EQ(r.Int(), 0) << "later reads give nothing: " << c.what;
    }
    const std::vector<uint8_t> twoBool{1, 2};
    MessageReader r(twoBool);
    r.Bool();
    EXPECT_FALSE(r.Ok()) << "a bool is 0 or 1";
}
