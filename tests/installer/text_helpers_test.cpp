// The text helpers: trimming, national upper case, path names, fields and
// bit strings.

#include <gtest/gtest.h>

#include <string>

#include "installer/helpers/text_helpers.h"

namespace {

using namespace std::string_literals;

TEST(TrimText, RemovesBlanksAndControlsAtBothEnds)
{
    struct Case {
        std::string in, out;
    };
    for (const auto& c : {Case {"  a b  ", "a b"}, Case {" \0\t\r\n "s, ""}, Case {"\0x\0y\0"s, "x\0y"s},
                          Case {"\xFFx\xFF", "\xFFx\xFF"}, Case {"", ""}}) {
        std::string text = c.in;
        installer::TrimText(text);
        EXPECT_EQ(text, c.out);
    }
}

// A small national table: c-cedilla and a-umlaut of the PC character set,
// and 'q' mapped to a digit to show that the table wins over a to z.
const std::string kPairs = "\x87\x80\x84\x8E" "q9";

TEST(UpperCase, UsesTheTableThenTheLatinLetters)
{
    struct Case {
        std::string in, out;
    };
    for (const auto& c : {Case {"abc xyz", "ABC XYZ"},
                          Case {"\x87" "a\x84", "\x80" "A\x8E"},
                          Case {"\x80\x8E", "\x80\x8E"},   // upper-case column stays
                          Case {"q", "9"},
                          Case {"\x81\x82", "\x81\x82"}}) { // not in the table
        std::string text = c.in;
        installer::upper_case_by_pairs(text, kPairs);
        EXPECT_EQ(text, c.out);
    }
}

TEST(UpperCase, OnlyLowerCasePositionsOfTheTableCount)
{
    // '\x80' stands at an upper-case position: it is not a lower-case form.
    std::string text = "\x80";
    installer::upper_case_by_pairs(text, "\x87\x80");
    EXPECT_EQ(text, "\x80");
    // The later of two pairs for the same character wins; a lone last
    // character has no partner and changes nothing.
    text = "aab";
    installer::upper_case_by_pairs(text, "a1a2b");
    EXPECT_EQ(text, "22b");
}

TEST(PathName, TakesTheLastComponentBeforeTheFirstBlank)
{
    struct Case {
        const char* path;
        const char* name;
    };
    for (const auto& c : {Case {"C:\\MAIL\\IN\\NOTE.TXT /Q", "NOTE.TXT"}, Case {"NOTE.TXT", "NOTE.TXT"},
                          Case {"A:NOTE", "NOTE"}, Case {"dir/sub/x", "x"}, Case {"[MAIL]X", "X"},
                          Case {"C:\\MAIL\\", ""}, Case {" C:\\X", ""}, Case {"", ""}})
        EXPECT_EQ(installer::PathName(c.path), c.name) << c.path;
}

TEST(GetField, CountsFieldsFromOne)
{
    struct Case {
        const char* text;
        const char* delimiter;
        int n;
        const char* field;
    };
    for (const auto& c : {Case {"AB,CD", ",", 1, "AB"}, Case {"AB,CD", ",", 2, "CD"},
                          Case {"AB,CD", ",", 3, "-9999"}, Case {"A,,B", ",", 2, ""},
                          Case {"A,,B", ",", 3, "B"}, Case {"", ",", 1, "-9999"},
                          Case {"A,", ",", 2, ""}, Case {",B", ",", 1, ""},
                          Case {"A;B,C", ";,", 2, "B,C"},   // only the first character separates
                          Case {"AB", ",", 0, "-9999"}, Case {"AB", "", 1, "AB"}})
        EXPECT_EQ(installer::GetField(c.text, c.delimiter, c.n), c.field)
            << c.text << " / " << c.delimiter << " / " << c.n;
}

TEST(CountFields, CountsDelimitersPlusOne)
{
    struct Case {
        const char* text;
        const char* delimiter;
        int count;
    };
    for (const auto& c : {Case {"", ",", 1}, Case {"A,B", ",", 2}, Case {",B", ",", 1},
                          Case {"A,B,,", ",", 4}, Case {"AXBYC", "?", 6},
                          Case {"a--b---c", "--", 3},        // occurrences do not overlap
                          Case {"a1b2c", "?", 6}, Case {"-x-y", "-x", 2},
                          Case {"abc", "", 1}})
        EXPECT_EQ(installer::CountFields(c.text, c.delimiter), c.count) << c.text << " / " << c.delimiter;
}

TEST(BitFlag, BitOneIsTheHighestBitOfTheFirstCharacter)
{
    using installer::BitFlag;
    using installer::BitOp;
    std::string bits(2, '\0');
    EXPECT_EQ(BitFlag(bits, 1, BitOp::set), 0);
    BitFlag(bits, 10, BitOp::set);
    BitFlag(bits, 16, BitOp::set);
    EXPECT_EQ(bits, "\x80\x41"s);
    EXPECT_EQ(BitFlag(bits, 10, BitOp::test), 1);
    EXPECT_EQ(BitFlag(bits, 9, BitOp::test), 0);
    EXPECT_EQ(BitFlag(bits, 1, BitOp::clear), 0);
    EXPECT_EQ(bits, "\x00\x41"s);
    // Bits beyond the string are never set and read as 0.
    BitFlag(bits, 17, BitOp::set);
    BitFlag(bits, 0, BitOp::set);
    EXPECT_EQ(bits, "\x00\x41"s);
    EXPECT_EQ(BitFlag(bits, 17, BitOp::test), 0);
    std::string none;
    EXPECT_EQ(BitFlag(none, 1, BitOp::test), 0);
}

} // namespace
