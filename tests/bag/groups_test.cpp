// Groups, runs, hexadecimal digits and the offset that a key gives.
#include <gtest/gtest.h>

#include <string>

#include "bag/codec/groups.h"
#include "bag/codec/key.h"

namespace {

std::string chars(std::array<char, 4> g) { return std::string(g.data(), g.size()); }

TEST(HexByte, GivesTwoUpperCaseDigitsHighFirst)
{
    const std::pair<unsigned char, std::string> cases[] = {
        {0x00, "00"}, {0x05, "05"}, {0x0F, "0F"}, {0x10, "10"}, {0xA7, "A7"}, {0xFF, "FF"}};
    for (const auto& [byte, text] : cases) {
        auto h = bag::hex_byte(byte);
        EXPECT_EQ(std::string(h.data(), 2), text) << int(byte);
    }
}

// The bytes of abc split into the six-bit values 24, 22, 9 and 35; adding 48 gives HF9S, adding 41
// gives A?2L. At 59 the highest value, 63, becomes z, the character just below the { that opens a
// run.
TEST(DataGroup, WorkedExamplesAtBothOffsets)
{
    EXPECT_EQ(chars(bag::encode_group({0x61, 0x62, 0x63}, 48)), "HF9S");
    EXPECT_EQ(chars(bag::encode_group({0x61, 0x62, 0x63}, 41)), "A?2L");
    EXPECT_EQ(chars(bag::encode_group({0x00, 0x00, 0x00}, 48)), "0000");
    EXPECT_EQ(chars(bag::encode_group({0xFF, 0xFF, 0xFF}, 48)), "oooo");
    EXPECT_EQ(chars(bag::encode_group({0xFF, 0xFF, 0xFF}, 59)), "zzzz");
}

TEST(DataGroup, DecodesEveryByteValueBackInEachPlace)
{
    // 32 and 59 are the lowest and highest usable offsets, as a key adds a remainder of at most 27
    // to 32.
    for (int offset : {32, 41, 48, 59}) {
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            // Each value stands in each place between fixed neighbours, so a bit shifted into the
            // wrong byte would show.
            const std::array<unsigned char, 3> bytes[] = {
                {b, 0x5A, 0xC3}, {0x5A, b, 0xC3}, {0xC3, 0x5A, b}};
            for (const auto& in : bytes) {
                auto g = bag::encode_group(in, offset);
                EXPECT_EQ(bag::decode_group(std::string_view(g.data(), 4), offset), in)
                    << "offset " << offset << " byte " << v;
            }
        }
    }
}

TEST(DataGroup, DecodingUsesTheValuesModulo256)
{
    // Characters outside the alphabet still decode by the bit formula: a
    // character below the offset wraps around.
    EXPECT_EQ(bag::decode_group("\x2f\x30\x30\x30", 48), (std::array<unsigned char, 3> {0xFC, 0, 0}));
    // p is 112, and 112 - 48 = 64 has none of its low six bits set, so each byte becomes 0.
    EXPECT_EQ(bag::decode_group("pppp", 48), (std::array<unsigned char, 3> {0x00, 0x00, 0x00}));
}

// The count is stored as the character 28 higher: 10 gives 38, which is &, 96 gives 124, which is
// |, and 5 gives 33, which is !.
TEST(RunGroup, EncodesByteAndCount)
{
    EXPECT_EQ(chars(bag::encode_run(0x00, 10)), "{00&");
    EXPECT_EQ(chars(bag::encode_run(0x00, 96)), "{00|");
    EXPECT_EQ(chars(bag::encode_run(0xAB, 5)), "{AB!");
}

TEST(RunGroup, DecodesDigitsAndSignedCounts)
{
    struct Case {
        std::string group;
        unsigned char byte;
        std::size_t count;
    };
    // Digits are not checked: a letter counts as its code less 55, so a is 42 and aa gives 42 * 16
    // + 42 = 714, which is CA modulo 256. Counts below 1, negative ones included, become 1.
    const Case cases[] = {
        {"{00&", 0x00, 10},
        {"{AB!", 0xAB, 5},
        {"{ff|", 0x1F, 96},                     // 'f' counts as 102 - 55 = 47: (47 * 16 + 47) mod 256
        {"{aa!", 0xCA, 5},
        {"{7F\x7f", 0x7F, 99},                  // the largest count a reader takes
        {"{10\x1c", 0x10, 1},                   // a count of 0 gives one byte
        {"{10\x80", 0x10, 1},                   // 128 is -128 as a signed byte
        {"{10\xe0", 0x10, 1},
    };
    for (const Case& c : cases) {
        const bag::Run run = bag::decode_run(c.group);
        EXPECT_EQ(run.byte, c.byte) << c.group;
        EXPECT_EQ(run.count, c.count) << c.group;
    }
}

TEST(KeyOffset, SumsSignedBytesInto16BitsAndTakesTheTruncatedRemainder)
{
    struct Case {
        std::string key;
        int offset;
    };
    // The offset is 32 plus the remainder of the sum by 28, which takes the sign of the sum: 65
    // leaves 9, -29 leaves -1, and -28936 leaves -12, hence 20. A key of 268 z is the longest of
    // its kind that stays within 32767.
    const Case cases[] = {
        {"A", 41},                               // sums to 65
        {"", 32},
        {"secret", 34},                          // 646
        {std::string(1, '\x1c'), 32},            // 28: remainder 0
        {"\xff", 31},                            // -1: below 32
        {"\xe4", 32},                            // -28: remainder 0 again
        {"\xe3", 31},                            // -29
        {std::string(300, 'z'), 20},             // 36600 wraps to -28936
        {std::string(268, 'z'), 52},             // 32696 stays positive
    };
    for (const Case& c : cases)
        EXPECT_EQ(bag::key_offset(c.key), c.offset) << c.key.size() << " characters";
}

// An offset below 32 would put the lowest data values among the control characters: at 31 the
// value 0 becomes character 31. A negative sum alone does not rule a key out.
TEST(KeyOffset, OnlyOffsetsFrom32AreUsable)
{
    EXPECT_TRUE(bag::offset_is_usable(bag::key_offset("A")));
    EXPECT_TRUE(bag::offset_is_usable(bag::key_offset("\xe4")));   // sum -28 gives 32
    EXPECT_FALSE(bag::offset_is_usable(bag::key_offset("\xff")));
    EXPECT_FALSE(bag::offset_is_usable(bag::key_offset(std::string(300, 'z'))));
}

} // namespace
