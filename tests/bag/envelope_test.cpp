/*
 * Checks how the lines around the data of a bag are understood: the type an entry gives, the
 * marker lines, the list of entries and the search for a marker in a file. Markers are compared
 * exactly apart from a line end. The search works on lines read with a length limit, so that limit
 * decides what counts as a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bag/runtime/envelope.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// FILE/ takes five characters and leaves three for the kind, so a two-letter kind needs its colon:
// FILE/DX: is type 1, FILE/DXX type 2. Case counts, and an unknown or too short kind gives type 2.
TEST(RecordType, ComesFromTheFirstEightCharacters)
{
    struct Case {
        const char* entry;
        int type;
    };
    for (const Case& c : {Case {"FILE/BOD:X", 1}, Case {"FILE/TEX:X", 1}, Case {"FILE/ASC:X", 1},
                          Case {"FILE/DX:X", 1}, Case {"FILE/PS:X", 1}, Case {"FILE/AF:X", 1},
                          Case {"FILE/FIX:X", 3}, Case {"FILE/BIN:X", 2}, Case {"FILE/DXX:X", 2},
                          Case {"FILE/bod:X", 2}, Case {"FILE/BO", 2}, Case {"FILE/", 2}}) {
        EXPECT_EQ(bag::record_type(c.entry), c.type) << c.entry;
    }
}

TEST(Markers, MatchOnlyExactly)
{
    EXPECT_TRUE(bag::line_is("<END OF BAG>\n", bag::kEndOfBag));
    EXPECT_TRUE(bag::line_is("<END OF BAG>", bag::kEndOfBag));
    EXPECT_FALSE(bag::line_is("<END OF BAG> \n", bag::kEndOfBag));
    EXPECT_FALSE(bag::line_is(" <END OF BAG>\n", bag::kEndOfBag));
    EXPECT_FALSE(bag::line_is("<end of bag>\n", bag::kEndOfBag));
}

std::vector<std::string> entries_of(const std::vector<std::string>& added)
{
    bag::EntryList list;
    for (const auto& e : added)
        list.add(e);
    std::vector<std::string> out;
    // take() removes the entry it returns, which ends the loop; an empty entry is an entry too and
    // does not stop it.
    while (!list.empty())
        out.push_back(list.take());
    return out;
}

TEST(EntryList, SplitsAtStarsAndKeepsTheOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(entries_of({"FILE/BOD:A", "FILE/BIN:B"}), (V {"FILE/BOD:A", "FILE/BIN:B"}));
    EXPECT_EQ(entries_of({"FILE/BOD:A*FILE/BIN:B"}), (V {"FILE/BOD:A", "FILE/BIN:B"}));
    EXPECT_EQ(entries_of({"FILE/BOD:A*"}), (V {"FILE/BOD:A", ""}));
    EXPECT_EQ(entries_of({"FILE/X:A**B"}), (V {"FILE/X:A", "", "B"}));
    EXPECT_EQ(entries_of({"FILE/X:A", "FILE/X:A"}), (V {"FILE/X:A", "FILE/X:A"}));
}

TEST(SkipToMarker, StopsAfterTheMarkerLine)
{
    TempDir dir;
    // A line is read in pieces of 79 characters, so a marker that ends a
    // long line right after a piece boundary counts as a marker line; one at
    // any other place inside a line does not, nor one with a trailing blank.
    write_file(dir / "bag", "junk\r\n<START OF BAG> \r\n" + std::string(100, 'x') +
                                "<START OF BAG>\r\n" + std::string(158, 'y') +
                                "<START OF BAG>\r\nFIRST\r\n<START OF BAG>\r\nSECOND\r\n");
    bag::InFile in(dir / "bag", bag::Mode::text);
    std::string line;
    // After one piece of 79, 21 x still stand in front of the marker, so that line is passed over.
    // The 158 y fill exactly two pieces, the marker forms the third, and reading goes on at FIRST.
    ASSERT_TRUE(bag::skip_to_marker(in, bag::kStartOfBag));
    ASSERT_TRUE(in.read_line(line, 79));
    EXPECT_EQ(line, "FIRST\n");
    ASSERT_TRUE(bag::skip_to_marker(in, bag::kStartOfBag));
    ASSERT_TRUE(in.read_line(line, 79));
    EXPECT_EQ(line, "SECOND\n");
    EXPECT_FALSE(bag::skip_to_marker(in, bag::kStartOfBag));
}

TEST(SkipToMarker, NeedsTheLineEnd)
{
    TempDir dir;
    write_file(dir / "bag", "<START OF BAG>");
    bag::InFile in(dir / "bag", bag::Mode::text);
    // Stricter than line_is, which takes a marker with or without its line end.
    EXPECT_FALSE(bag::skip_to_marker(in, bag::kStartOfBag));
}

} // namespace
