// The common data block: the field table, the get rules per field, and the
// F3 reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "installer/input/f3key.h"
#include "installer/program/program.h"
#include "installer/shared/common_data.h"
#include "program_fixture.h"

namespace {

using installer::CommonData;

struct TextCase {
    int field;
    std::string put;
    std::string expected;
};

// GoogleTest finds this through the type's namespace and prints a failing parameter with it. The
// field number is enough; the texts run to 3000 characters.
void PrintTo(const TextCase& c, std::ostream* os) { *os << "field " << c.field; }

class TextFieldRules : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFieldRules, GetGivesTheFieldsRule)
{
    CommonData common;
    const auto& c = GetParam();
    ASSERT_TRUE(common.put_text(c.field, c.put));
    EXPECT_EQ(common.get_text(c.field), c.expected);
}

// Field 7 drops blanks and control characters at both ends, field 1 is cut to two characters,
// field 15 keeps its padding, and field 16 ends at the first run of three blanks. Field 200 keeps
// a text of any length, blanks included.
INSTANTIATE_TEST_SUITE_P(Fields, TextFieldRules, ::testing::Values(
    TextCase {7, "  notice  ", "notice"},
    TextCase {7, "\tx\x01", "x"},
    TextCase {1, "ENGLISH", "EN"},                                  // cut to the field length
    TextCase {15, "  notice  ", "  notice" + std::string(62, ' ')},  // as stored, padded to 70
    TextCase {16, "one two   three", "one two"},
    TextCase {16, "  a", "  a"},                                   // the padding ends it
    TextCase {16, std::string(512, 'h'), std::string(512, 'h')},   // no run of three blanks
    TextCase {200, "  any length " + std::string(3000, 'z'), "  any length " + std::string(3000, 'z')},
    TextCase {202, "", ""}));

// Field 1 starts at byte 1, so byte 0 stays 0. Numbers take two bytes, low byte first: 1478 - 1406
// is 72, two for each of the 36 steps from field 18 to field 54, and -2 is FFFEh. Field 62 holds
// 50 characters, bytes 1653 to 1702, padded with blanks.
TEST(CommonData, FieldsSitAtTheirPositions)
{
    CommonData common;
    common.put_text(1, "EN");
    common.put_text(62, "last");
    common.put_number(18, 0x3A2E);
    common.put_number(54, -2);
    const auto& b = common.bytes();
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 'E');
    EXPECT_EQ(b[2], 'N');
    EXPECT_EQ(b[1406], 0x2E);   // little-endian
    EXPECT_EQ(b[1407], 0x3A);
    EXPECT_EQ(b[1478], 0xFE);
    EXPECT_EQ(b[1479], 0xFF);
    EXPECT_EQ(b[1653], 'l');
    EXPECT_EQ(b[1653 + 49], ' ');
    EXPECT_EQ(b[1653 + 50], 0);  // nothing past the last field's end
}

// Empty text and 0 are values here, unlike the std::nullopt that an unlisted field gives. Field 15
// comes back without the 70 blanks that a put would have padded it to.
TEST(CommonData, FieldsNeverPutAreEmptyOrZero)
{
    CommonData common;
    for (int field : {1, 5, 7, 15, 16, 17, 60, 200, 201, 202})
        EXPECT_EQ(common.get_text(field), "") << field;
    for (int field : {18, 22, 46, 47, 54})
        EXPECT_EQ(common.get_number(field), 0) << field;
}

TEST(CommonData, NumbersKeepTheirSign)
{
    CommonData common;
    // The ends of the 16-bit range and -1; a read that dropped the sign would give 65535 for -1.
    for (std::int16_t n : {std::int16_t {-1}, std::int16_t {-32768}, std::int16_t {32767}}) {
        common.put_number(46, n);
        EXPECT_EQ(common.get_number(46), n);
    }
}

TEST(CommonData, UnlistedFieldsAndWrongKindsChangeNothing)
{
    CommonData common;
    // A copy, not a reference as in the test of the positions, so the comparison at the end can
    // see a stray write.
    const auto before = common.bytes();
    for (int field : {0, 2, 9, 20, 55, 63, 199, 203, -1}) {
        EXPECT_FALSE(common.put_text(field, "text")) << field;
        EXPECT_FALSE(common.put_number(field, 7)) << field;
        EXPECT_EQ(common.get_text(field), std::nullopt) << field;
        EXPECT_EQ(common.get_number(field), std::nullopt) << field;
    }
    EXPECT_FALSE(common.put_number(7, 1));       // a text field
    EXPECT_FALSE(common.put_text(47, "1"));      // a number field
    EXPECT_EQ(common.get_number(7), std::nullopt);
    EXPECT_EQ(common.get_text(47), std::nullopt);
    EXPECT_EQ(common.bytes(), before);
}

TEST(CommonData, AShorterPutReplacesTheWholeField)
{
    CommonData common;
    common.put_text(5, "12-31-1999");
    common.put_text(5, "1-1-00");
    // Without padding up to the field's end the old tail would show: 1-1-001999.
    EXPECT_EQ(common.text(5), "1-1-00");
}

TEST(F3Key, ResetClearsTheAbortFlagOnly)
{
    // common_data() and F3Reset work on the current program's block, which this sets up.
    test_installer::ProgramFixture f {test_installer::ProgramFixture::bare()};
    CommonData& common = installer::common_data();
    common.put_number(47, 1);
    // The neighbouring number, which would be lost if the reset cleared more than its own two
    // bytes.
    common.put_number(48, 1);
    installer::F3Reset();
    EXPECT_EQ(common.number(47), 0);
    EXPECT_EQ(common.number(48), 1);
}

} // namespace
