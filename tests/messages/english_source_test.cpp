// The English message source: every message that the installer fetches is
// there, and the texts fit the places on the screen where they are shown.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"
#include "test_support.h"

namespace {

using messages::MessageRef;

// Every message reference that the installer's modules use.
const std::vector<MessageRef> kUsed = {
    {1, 10}, {1, 15}, {1, 21}, {1, 22}, {1, 41}, {1, 50}, {1, 51}, {1, 79}, {1, 120}, {1, 145}, {1, 149},
    {1, 603}, {1, 604}, {1, 605}, {1, 606}, {1, 609}, {1, 612}, {1, 614}, {1, 616}, {1, 617}, {1, 618},
    {1, 619}, {1, 621}, {1, 623}, {1, 624}, {1, 626}, {1, 628}, {1, 629}, {1, 630}, {1, 631}, {1, 632},
    {1, 633}, {1, 634}, {1, 635}, {1, 636}, {1, 637}, {1, 638}, {1, 639}, {1, 640}, {1, 641}, {1, 642},
    {1, 644}, {1, 646}, {1, 647}, {1, 648}, {1, 649}, {1, 776}, {1, 777}, {1, 779}, {1, 780}, {1, 858},
    {1, 859}, {1, 873}, {1, 875}, {1, 886}, {1, 888}, {1, 890}, {1, 928},
    {2, 57}, {2, 69}, {2, 70}, {2, 124}, {2, 127}, {2, 136}, {2, 137}, {2, 138}, {2, 139}, {2, 140},
    {2, 141}, {2, 142}, {2, 143}, {2, 144}, {2, 146}, {2, 147}, {2, 148}, {2, 149}, {2, 150}, {2, 151},
    {2, 152}, {2, 153}, {2, 154}, {2, 155}, {2, 156}, {2, 157}, {2, 158}, {2, 159}, {2, 160}, {2, 161},
    {2, 179}, {2, 180}, {2, 181}, {2, 188}, {2, 194}, {2, 203}, {2, 216}, {2, 222}, {2, 225}, {2, 226},
    {2, 228}, {2, 241}, {2, 242}, {2, 328}, {2, 336}, {2, 337}, {2, 339}, {2, 340}, {2, 341}, {2, 342},
    {2, 344}, {2, 345}, {2, 346}, {2, 351}, {2, 352}, {2, 353}, {2, 354}, {2, 355}, {2, 356}, {2, 399},
    {2, 404},
};

class EnglishSource : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* path : {ENGLISH_SOURCE, DISK_NAMES_SOURCE}) {
            auto some = messages::read_source(testing_support::read_file(path), path);
            sources_.insert(sources_.end(), some.begin(), some.end());
        }
        file_ = messages::build_message_file(sources_);
    }

    // A text as the installer shows it: the help reference cut off and the
    // placeholder replaced by an insert of typical length.
    static std::string shown(int module, int number, const std::string& insert = "C:\\K7MAIL\\DATA")
    {
        std::string text = messages::read_message_file(file_).texts.at({module, number});
        text = text.substr(0, text.find("(HELP="));
        if (auto at = text.find("<INSERT>"); at != std::string::npos)
            text.replace(at, 8, insert);
        return text;
    }

    // The column where a notice box, centred, starts its text: the box's
    // inside starts at (80 - length) / 2 rounded half to even, and the text
    // follows one blank later.
    static int notice_text_column(std::size_t length)
    {
        return static_cast<int>(std::nearbyint((80.0 - static_cast<double>(length)) / 2.0)) + 1;
    }

    static std::size_t widest_choice(const std::string& choices)
    {
        std::size_t widest = 0;
        for (std::size_t begin = 0; begin <= choices.size();) {
            const std::size_t end = std::min(choices.find(',', begin), choices.size());
            widest = std::max(widest, end - begin);
            begin = end + 1;
        }
        return widest;
    }

    static std::vector<messages::SourceMessage> sources_;
    static std::string file_;
};

std::vector<messages::SourceMessage> EnglishSource::sources_;
std::string EnglishSource::file_;

TEST_F(EnglishSource, HasEveryMessageThatTheInstallerUses)
{
    const auto texts = messages::read_message_file(file_).texts;
    for (const auto& ref : kUsed)
        EXPECT_TRUE(texts.count(ref)) << "missing (" << ref.module << "," << ref.number << ")";
}

TEST_F(EnglishSource, TheBuildMadeTheMessageFileFromTheseSources)
{
    EXPECT_EQ(testing_support::read_file(BUILT_MESSAGE_FILE), file_);
}

TEST_F(EnglishSource, ListsAndRebuildsToTheSameMessages)
{
    const auto first = messages::read_message_file(file_);
    const std::string listed = messages::write_source(first.texts, "listed");
    const std::string rebuilt = messages::build_message_file(messages::read_source(listed, "listed"));
    EXPECT_EQ(messages::read_message_file(rebuilt).texts, first.texts);
    EXPECT_EQ(rebuilt, file_);
}

TEST_F(EnglishSource, BoxTextsFitTheScreen)
{
    for (const auto& ref : kUsed) {
        if (ref.module != 1 || ref.number == 10)
            continue;
        // A choice list is shown one entry per row.
        const bool choices = ref.number == 606 || ref.number == 641 || ref.number == 647 || ref.number == 776;
        const std::size_t length = choices ? widest_choice(shown(1, ref.number)) : shown(1, ref.number).size();
        EXPECT_LE(length, ref.number == 79 ? 79u : 76u) << ref.number;   // (1,79) goes to the console
    }
    EXPECT_LE((shown(1, 639) + " 9 " + shown(1, 640) + " A ").size(), 76u);
    EXPECT_LE((shown(1, 648) + " C:\\K7MAIL\\DATA\\FORMS").size(), 76u);
    EXPECT_LE(shown(1, 649, "A:\\K7MAIL\\DATA\\FORMS.K7A").size(), 76u);
    EXPECT_LE(shown(1, 629).size(), 70u);   // written two columns into a 73-column box
    EXPECT_LE(shown(1, 630).size(), 70u);
    EXPECT_LE(("    " + shown(1, 888) + "    ").size(), 40u);   // the right half of the header line
    EXPECT_LE(shown(1, 779).size() + 72u, 80u);                 // title and 70 received characters
}

TEST_F(EnglishSource, DriveFieldsLandOnTheBlanksAfterTheirPrompts)
{
    // The program drive field sits at column 66 of the box of (1,612) and
    // four blanks; the data drive field at column 72 of (1,614) and two.
    struct Case {
        int number;
        std::size_t blanks;
        int field_column;
    };
    for (const Case& c : {Case {612, 4, 66}, Case {614, 2, 72}}) {
        const std::string prompt = shown(1, c.number);
        const int start = notice_text_column(prompt.size() + c.blanks);
        const int first_blank = start + static_cast<int>(prompt.size());
        EXPECT_GE(c.field_column, first_blank) << c.number;
        EXPECT_LE(c.field_column, first_blank + static_cast<int>(c.blanks) - 1) << c.number;
    }
}

TEST_F(EnglishSource, TheFirstQuestionLeavesRoomForItsChoiceBar)
{
    // (1,604) and (1,605), framed by three blanks, are printed in the 25
    // columns left of the centred choice bar of (1,606).
    EXPECT_LE((shown(1, 604) + "   " + shown(1, 605) + "   ").size(), 25u);
    EXPECT_GT(notice_text_column(widest_choice(shown(1, 606))) - 2, 25);   // the box's left frame
}

TEST_F(EnglishSource, StatusLineLabelsDoNotOverlap)
{
    const std::string left = "  " + shown(1, 50) + "  ";
    const std::string right = " " + shown(1, 51) + " ";
    EXPECT_LE(66 + right.size() - 1, 80u);
    for (int centre_number : {886, 890}) {
        const std::string centre = " " + shown(1, centre_number) + " ";
        const int start = static_cast<int>(std::nearbyint((80.0 - static_cast<double>(centre.size())) / 2.0));
        EXPECT_GT(start, 3 + static_cast<int>(left.size()) - 1) << centre_number;
        EXPECT_LT(start + static_cast<int>(centre.size()) - 1, 66) << centre_number;
    }
}

TEST_F(EnglishSource, DataStringsKeepTheShapeTheProgramNeeds)
{
    EXPECT_EQ(shown(2, 70).size(), 4u);            // the directory placeholder
    EXPECT_EQ(shown(2, 70), "%DIR");
    EXPECT_LE(shown(2, 228).size(), 10u);          // typed through the keyboard buffer
    EXPECT_EQ(shown(2, 336).size(), 7u);           // compared with a context's first 7
    EXPECT_NE(shown(2, 354), shown(2, 355));       // the two back markers
    EXPECT_EQ(shown(2, 341), "0123456789");
    EXPECT_EQ(shown(1, 858), "Yes,No");
    EXPECT_EQ(shown(1, 859), "No,Yes");
    EXPECT_EQ(shown(1, 616).find(','), std::string::npos);   // a single choice
    EXPECT_NE(shown(2, 241).find('.'), std::string::npos);
    // The case-pair table comes in whole pairs.
    EXPECT_EQ(shown(1, 10).size() % 2, 0u);
}

} // namespace
