// The message file layout: the bytes written, the round trip through a
// listing, and the sources that cannot be laid out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"

namespace {

using messages::build_message_file;
using messages::CompileError;
using messages::read_message_file;
using messages::read_source;
using messages::word_at;

std::string build(const std::string& source) { return build_message_file(read_source(source, "s")); }

TEST(MessageFile, LaysOutIndexesAndTexts)
{
    // Module 1: messages 1 and 3; module 2: message 2 only.
    const std::string file = build("module 1\n1 \"AB\"\n3 \"CDE\"\nmodule 2\n2 \"Z\"\n");
    const std::string expected = std::string(
        // offsets of the two indexes
        "\x04\x00" "\x15\x00"
        // module 1 at 4: three pairs, W = 14; message 1 at 14, message 3 at 16
        "\x0E\x00\x02\x00" "\x00\x00\x00\x00" "\x10\x00\x03\x00"
        "ABCDE"
        // module 2 at 21: two pairs, W = 10; message 1 absent, message 2 at 10
        "\x0A\x00\x00\x00" "\x0A\x00\x01\x00"
        "Z", 30);
    EXPECT_EQ(file, expected);
}

TEST(MessageFile, AnEmptyModuleStillHasAnIndex)
{
    const auto file = read_message_file(build("module 2\n1 \"x\"\n"));
    EXPECT_EQ(file.index[0], (std::vector<std::int16_t> {6, 0}));
    EXPECT_EQ(file.texts.size(), 1u);
}

TEST(MessageFile, RoundTripThroughTheListing)
{
    const std::string source = "module 1\n10 \"\\x87\\x80\\x84\\x8E\"\n604 \"Please \\\"choose\\\"\"\n"
                               "999 \"\\x00\\xFF\\\\\\t\\r\\n\"\n"
                               "module 2\n1 \"a\"\n400 \":\\\\K7.LST\"\n";
    const auto first = read_message_file(build(source));
    const std::string listed = messages::write_source(first.texts, "listed");
    const auto again = read_message_file(build(listed));
    EXPECT_EQ(again.texts, first.texts);
    EXPECT_EQ(first.texts.size(), 5u);
    EXPECT_EQ(first.texts.at({1, 604}), "Please \"choose\"");
    EXPECT_EQ(build(listed), build(source));
}

TEST(MessageFile, RefusesADuplicateNamingBothLines)
{
    try {
        build_message_file(read_source("module 1\n5 \"a\"\n6 \"b\"\n5 \"c\"\n", "s"));
        FAIL();
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), "s:4: message (1,5) is given again; first at s:2");
    }
}

TEST(MessageFile, RefusesAModuleWhoseTextsPass32767Bytes)
{
    // Three pairs make a 12-byte index: message 1 at position 14 and 32000
    // bytes long puts message 2 at 32014 and message 3 past 32767.
    std::vector<messages::SourceMessage> big {
        {{2, 1}, std::string(32000, 'a'), "s:1"},
        {{2, 2}, std::string(757, 'b'), "s:2"},
        {{2, 3}, "c", "s:3"},
    };
    try {
        build_message_file(big);
        FAIL();
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), "s:3: module 2's texts pass 32767 bytes from its index start");
    }
    big.pop_back();   // two pairs: message 2 starts at 32010, which fits
    EXPECT_NO_THROW(build_message_file(big));

    // Module 1 may not push module 2's index past 32767.
    std::vector<messages::SourceMessage> first {{{1, 1}, std::string(32760, 'a'), "s:7"}, {{2, 1}, "b", "s:8"}};
    try {
        build_message_file(first);
        FAIL();
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), "s:7: module 1 is too long for module 2's index to start within 32767 bytes");
    }
    // A single text longer than a length word can say.
    try {
        build_message_file({{{1, 1}, std::string(32768, 'a'), "s:9"}});
        FAIL();
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), "s:9: module 1's texts pass 32767 bytes from its index start");
    }
}

TEST(MessageFile, ReadingRefusesFilesThatAreNotMessageFiles)
{
    const std::string good = build("module 1\n1 \"abc\"\n");
    for (const std::string& bad : {std::string("\x04"), std::string("\x40\x00\x04\x00", 4),
                                   good.substr(0, good.size() - 1)}) {
        EXPECT_THROW(read_message_file(bad), CompileError);
    }
    EXPECT_EQ(word_at(good, 0), 4);
}

} // namespace
