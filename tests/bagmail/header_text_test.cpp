// Header values through encoded words and back: every blank and character
// of an envelope line survives, and GMime's decoding of foreign headers.
#include <gtest/gtest.h>

#include <string>

#include <gmime/gmime.h>

#include "tools/bagmail/header_text.h"

namespace {

using bagmail::header_value_text;
using bagmail::raw_header_value;

class HeaderText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_mime_init(); }
};

TEST_F(HeaderText, ValuesComeBackExactly)
{
    const std::string values[] = {
        " BOB",
        "BOB",
        "   three blanks and two at the end  ",
        " Gr\u00fc\u00dfe aus M\u00fcnchen",
        " \u00fc" + std::string(150, 'x') + "\u2554\u2550 end ",
        " looks =?encoded?= but is not",
        " a\ttab",
        "",
    };
    for (const std::string& v : values) {
        const std::string raw = raw_header_value(v);
        EXPECT_EQ(header_value_text(raw), v) << raw;
        // No line of the raw value is long.
        std::size_t line = 0;
        for (char c : raw) {
            line = c == '\n' ? 0 : line + 1;
            EXPECT_LE(line, 76u) << raw;
        }
    }
}

TEST_F(HeaderText, ControlCharactersAndLongLinesComeBack)
{
    using namespace std::string_literals;
    const std::string values[] = {
        " a\0b"s,
        " c\x1b" "d\re\x7f" "f\x01g \x07",
        " carol\r",
        " " + std::string(3000, 'x') + " tail",
        std::string(2000, ' ') + "x" + std::string(1500, '\t'),
        " " + std::string(950, 'w') + " " + std::string(950, 'v'),
    };
    for (const std::string& v : values) {
        const std::string raw = raw_header_value(v);
        EXPECT_EQ(header_value_text(raw), v) << raw.substr(0, 80);
        // Every line fits a mail line beside the header's name, and none
        // is empty (which would end the headers).
        std::size_t line = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\n') {
                EXPECT_TRUE(i + 1 == raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t');
                line = 0;
            } else {
                EXPECT_LE(++line, 920u);
            }
        }
    }
}

TEST_F(HeaderText, PlainValuesAreWrittenAsTheyAre)
{
    EXPECT_EQ(raw_header_value(" HIGH"), " HIGH\n");
    EXPECT_EQ(raw_header_value("X"), "X\n");
}

TEST_F(HeaderText, ForeignValuesAreUnfoldedAndDecoded)
{
    EXPECT_EQ(header_value_text(" =?utf-8?q?Caf=C3=A9?= menu\n for\n\tFriday\n"), " Caf\u00e9 menu for\tFriday");
    EXPECT_EQ(header_value_text(" =?iso-8859-1?b?3GJlcg==?=\r\n"), " \u00dcber");
    // The blanks between two encoded words are no text; a NUL in one is.
    EXPECT_EQ(header_value_text(" =?utf-8?q?a?= \n =?UTF-8?B?AGI=?= c\n"), std::string(" a\0b c", 6));
    EXPECT_EQ(header_value_text(" =?unknown-set?q?x?= y\n"), " x y");
}

} // namespace
