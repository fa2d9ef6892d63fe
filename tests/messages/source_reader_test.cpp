// The message source reader: the format, the escapes and the errors with
// their line.

#include <gtest/gtest.h>

#include <string>

#include "messages/source_reader.h"

namespace {

using messages::CompileError;
using messages::MessageId;
using messages::read_source;

TEST(SourceReader, ReadsModulesNumbersNamesAndTexts)
{
    // The source mixes both kinds of line end, blanks and tabs, and its last line has no line end
    // at all, yet each message must come out whole.
    const auto got = read_source("# heading\r\n"
                                 "module 1\r\n"
                                 "\r\n"
                                 "  612 \"Drive: \"  # a comment\n"
                                 "149 help_2_text\t\"one \" \"two\"\n"
                                 "    \"three\"\n"
                                 "\tmodule 2\n"
                                 "7 x \"x\"",
                                 "src.msg");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, (MessageId {1, 612}));
    EXPECT_EQ(got[0].text, "Drive: ");
    EXPECT_EQ(got[0].where, "src.msg:4");
    EXPECT_EQ(got[0].name, "");
    // Quoted pieces join with nothing between them, whether on one line or on an indented next
    // line: the only blank here is the one inside "one ".
    EXPECT_EQ(got[1].text, "one twothree");
    EXPECT_EQ(got[1].name, "help_2_text");
    EXPECT_EQ(got[2].id, (MessageId {2, 7}));
    EXPECT_EQ(got[2].where, "src.msg:8");
    EXPECT_EQ(got[2].name, "x");
}

TEST(SourceReader, EscapesGiveAnyByte)
{
    const auto got = read_source("module 1\n1 \"\\x00\\xff\\xA5\\\"\\\\\\t\\r\\n#\"\n", "s");
    ASSERT_EQ(got.size(), 1u);
    // The length 9 is given because the text starts with a zero byte, where a plain C string would
    // end. The last byte shows that # inside quotes is text and starts no comment.
    EXPECT_EQ(got[0].text, std::string("\0\xFF\xA5\"\\\t\r\n#", 9));
}

// Each source breaks one rule, and the error must carry the line where it broke, not the line
// where the module or message began.
TEST(SourceReader, RefusesWhatItCannotReadNamingTheLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    for (const auto& c : {
             Case {"module 1\n\n1 \"a\n", "s:3: the quoted text has no closing quote"},
             Case {"1 \"a\"\n", "s:1: a message before the first \"module\" line"},
             Case {"module 3\n", "s:1: the module must be 1 or 2"},
             Case {"module 1\n0 \"a\"\n", "s:2: the message number must be 1 to 32767"},
             Case {"module 1\n32768 \"a\"\n", "s:2: the message number must be 1 to 32767"},
             Case {"module 1\n5 \"\"\n", "s:2: an empty text cannot be stored"},
             Case {"module 1\n5\n", "s:2: expected a quoted text"},
             Case {"module 1\n5 \"a\" b\n", "s:2: unexpected text after the quoted text"},
             Case {"module 1\n5x \"a\"\n", "s:2: expected a message number"},
             Case {"module 1\n5 \"\\q\"\n", "s:2: unknown escape \\q"},
             Case {"module 1\n5 \"\\x4\"\n", "s:2: \\x must be followed by two hex digits"},
             Case {"module 1\n5 \"\xC3\xA9\"\n", "s:2: a byte of code 195 must be written as an escape"},
             Case {"module 1\n5 \"a\tb\"\n", "s:2: a byte of code 9 must be written as an escape"},
             Case {"module 1\n\"a\"\n", "s:2: a continuation line must be indented and follow a message"},
             Case {"module 1\n5 \"a\"\n# c\n  \"b\"\n", "s:4: a continuation line must be indented"},
             Case {"modules 1\n", "s:1: expected \"module\""},
             Case {"module 1\n5 name\n", "s:2: expected a quoted text"},
             Case {"module 1\n5 a b \"x\"\n", "s:2: expected a quoted text"},
         }) {
        try {
            read_source(c.source, "s");
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const CompileError& e) {
            // Only the beginning is compared, so a case may list the first part of a longer
            // message; the full message is printed on a mismatch.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.error).size()), c.error) << e.what();
        }
    }
}

TEST(SourceReader, RefusesANameThatIsNotLowerCaseWordsJoinedByUnderscores)
{
    // Capitals, a digit in first place, an empty word before, after or between underscores, and
    // other characters are each refused. A later word may start with a digit, as help_2_text does
    // above.
    for (const char* name : {"Name", "2nd", "_a", "a_", "a__b", "a-b", "a\\x", "kName"}) {
        try {
            read_source(std::string("module 1\n5 ") + name + " \"x\"\n", "s");
            ADD_FAILURE() << "accepted: " << name;
        } catch (const CompileError& e) {
            // Here the whole message is compared, so the refused name must be quoted back
            // complete, including the part after the character that broke the rule.
            EXPECT_EQ(std::string(e.what()),
                      std::string("s:2: a message name is lower-case words of letters and digits joined by \"_\", "
                                  "found \"") + name + "\"");
        }
    }
}

} // namespace
