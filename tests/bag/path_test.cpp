/*
 * Checks, from tables of examples, how a path or a mailbag line is split into a file name and the
 * directory before it. Both suites draw on the same input and expected pairs, and each row runs as
 * a test of its own. A failing row prints its input, so it can be found in the table.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "bag/runtime/path.h"

namespace {

struct Case {
    const char* input;
    const char* expected;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Case.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class PathTail : public ::testing::TestWithParam<Case> {};

TEST_P(PathTail, GivesTheName)
{
    EXPECT_EQ(bag::path_tail(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Examples, PathTail, ::testing::Values(
    Case {"FILE/BOD:C:\\MAIL\\X.TXT", "X.TXT"},
    Case {"FILE/BOD:X.TXT and more words", "X.TXT"},
    Case {"FILE/BOD: X.TXT", " X.TXT"},           // a blank right after a colon stays
    Case {"FILE/BOD:C: X.TXT", " X.TXT"},
    Case {"FILE/BOD:A: B:C.TXT", "C.TXT"},
    Case {"NAME.TXT", "NAME.TXT"},
    Case {"MY NAME.TXT", "MY NAME.TXT"},           // no colon: nothing is cut
    Case {"C:", ""},
    Case {"FILE/DX:REPORT.DOC", "REPORT.DOC"},
    Case {"USER:[MAIL.IN]", ""},
    Case {"USER:[MAIL.IN]NOTE.TXT", "NOTE.TXT"},
    Case {"FILE/BOD:X.TXT\n", "X.TXT"},
    Case {"X.TXT\n", "X.TXT"},
    Case {"/home/user/mail/x.txt", "x.txt"},
    Case {"dir/sub\\name", "name"},
    Case {"", ""}));

class PathDir : public ::testing::TestWithParam<Case> {};

TEST_P(PathDir, GivesTheDirectory)
{
    EXPECT_EQ(bag::path_dir(GetParam().input), GetParam().expected) << GetParam().input;
}

// The directory keeps its closing separator, so a name can be appended directly: "A:BAG.TXT" gives
// "A:", and a bare name gives an empty string.
INSTANTIATE_TEST_SUITE_P(Examples, PathDir, ::testing::Values(
    Case {"C:\\MAIL\\IN\\BAG.TXT", "C:\\MAIL\\IN\\"},
    Case {"A:BAG.TXT", "A:"},
    Case {"BAG.TXT", ""},
    Case {" C:\\MAIL\\BAG.TXT", ""},               // a blank in the first place empties it
    Case {"C:\\MAIL\\BAG.TXT -option", "C:\\MAIL\\"},
    Case {"C: BAG.TXT", "C:"},
    Case {"/tmp/mail/bag.txt", "/tmp/mail/"},
    Case {"/tmp/", "/tmp/"},
    Case {"", ""}));

} // namespace
