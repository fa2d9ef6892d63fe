// Text from hostile input in the run's messages: control characters as '?'.
#include <gtest/gtest.h>

#include <string>

#include "tools/bagmail/shown_text.h"

namespace {

TEST(ShownText, ControlCharactersBecomeQuestionMarks)
{
    using namespace std::string_literals;
    EXPECT_EQ(bagmail::shown("\x1b]0;title\x07\x1b[2J.BIN\r\n\x7f\0x"s), "?]0;title??[2J.BIN????x");
    // PC letters from 128 on stay as they are.
    EXPECT_EQ(bagmail::shown("GR\x9a\xe1" "E\xc2\x9b"), "GR\x9a\xe1" "E\xc2\x9b");
    // In UTF-8, the C1 controls too; other characters stay.
    EXPECT_EQ(bagmail::shown_utf8("a\u009b2Jb\u00fc\u2554\x1b"), "a?2Jb\u00fc\u2554?");
}

} // namespace
