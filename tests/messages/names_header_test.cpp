// The header of message names: the constants it gives the program's code,
// and the sources it refuses.
#include <gtest/gtest.h>

#include <string>

#include "messages/names_header.h"
#include "messages/source_reader.h"

namespace {

using messages::CompileError;

// Each underscore goes and the letter after it becomes a capital. A digit has no capital, so
// "disk_2_prompt" simply closes up to kDisk2Prompt, and two different names can end as one
// constant.
TEST(NamesHeader, ConstantsAreCamelCaseAfterK)
{
    EXPECT_EQ(messages::constant_name("program_drive_question"), "kProgramDriveQuestion");
    EXPECT_EQ(messages::constant_name("title"), "kTitle");
    EXPECT_EQ(messages::constant_name("disk_2_prompt"), "kDisk2Prompt");
}

TEST(NamesHeader, TheHeaderHoldsEveryMessageWithItsModuleAndNumber)
{
    const auto sources = messages::read_source("module 1\n612 drive_question \"Drive?\"\nmodule 2\n70 placeholder \"%DIR\"\n",
                                               "a.msg");
    const std::string header = messages::write_names_header(sources, "a.msg");
    EXPECT_NE(header.find("from the sources\n// a.msg;"), std::string::npos) << header;
    // The constants are compared as one block, so an extra line, another order or a missing blank
    // line between the include and the end of the namespace fails the test.
    EXPECT_NE(header.find("#include \"messages/message_id.h\"\n\nnamespace msg {\n\n"
                          "inline constexpr messages::MessageId kDriveQuestion {1, 612};\n"
                          "inline constexpr messages::MessageId kPlaceholder {2, 70};\n\n"
                          "} // namespace msg\n"),
              std::string::npos)
        << header;
}

TEST(NamesHeader, RefusesAMessageWithoutANameAndANameGivenTwice)
{
    struct Case {
        const char* source;
        const char* error;
    };
    for (const Case& c : {
             // The second case repeats a name in another module, which clashes because both
             // modules share the namespace msg. In the third, disk_1 and disk1 differ in the
             // source but both become kDisk1, so the check has to compare the finished constants.
             Case {"module 1\n1 one \"a\"\n2 \"b\"\n", "s:3: message (1,2) has no name"},
             Case {"module 1\n1 one \"a\"\nmodule 2\n1 one \"b\"\n", "s:4: the name one gives kOne again; first at s:2"},
             Case {"module 1\n1 disk_1 \"a\"\n2 disk1 \"b\"\n", "s:3: the name disk1 gives kDisk1 again; first at s:2"},
         }) {
        try {
            messages::write_names_header(messages::read_source(c.source, "s"), "s");
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const CompileError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

} // namespace
