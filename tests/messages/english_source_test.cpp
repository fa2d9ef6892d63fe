// The English message source: every message that the installer fetches is
// there, and the texts fit the places on the screen where they are shown.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "messages/message_file.h"
#include "messages/message_names.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"
#include "test_support.h"

namespace {

using messages::MessageId;

// Every message reference that the installer's modules use.
const std::vector<MessageId> kUsed = {
    msg::kCasePairs, msg::kWorkSpaceFull, msg::kNoTableFile, msg::kTableNotOpened, msg::kBadFileName,
    msg::kHelpLabel, msg::kBackLabel, msg::kNoDriver, msg::kTableNotRead, msg::kKeyWindowOpen, msg::kHelpText,
    msg::kListMissing, msg::kChoosePrompt, msg::kChooseArrow, msg::kInstallationKinds, msg::kEditionQuestion,
    msg::kProgramDriveQuestion, msg::kDataDriveQuestion, msg::kAcknowledge, msg::kDisketteQuestion,
    msg::kOtherDrive, msg::kDataDriveNotice, msg::kDirectoryQuestion, msg::kDirectoryRefused,
    msg::kCreatingDirectories, msg::kInstallingFiles, msg::kDataPhaseDrive, msg::kDataPhaseProgramsDone,
    msg::kDataPhaseKeepDisk, msg::kCreatingDataDirectories, msg::kRemovingProgramData, msg::kDataPhaseDone,
    msg::kConvertingSettings, msg::kDriveRefused, msg::kNoSuchDrive, msg::kTitle, msg::kNoColourLine,
    msg::kNextDiskPrompt, msg::kNextDiskDrive, msg::kNextDiskChoices, msg::kNotThisDisk, msg::kMakingDirectory,
    msg::kDirectoryError, msg::kDirectoryErrorChoices, msg::kUnpacking, msg::kNotInstalled, msg::kMonitorChoices,
    msg::kMonitorChoiceTitle, msg::kMonitorTitle, msg::kMonitorOff, msg::kYesNo, msg::kNoYes, msg::kFileToEdit,
    msg::kPathToShow, msg::kListStatus, msg::kArrivalNotice, msg::kInputStatus, msg::kDataNotReady,
    msg::kDiskCheckFile, msg::kYesLetter, msg::kDirectoryPlaceholder, msg::kDirectoryNameFile, msg::kArchiveEnding,
    msg::kInstallationList, msg::kDriveProbe, msg::kDirectoryProbe, msg::kMoveList, msg::kReadMe, msg::kReadMeCopy,
    msg::kItemList, msg::kItemArchiveStart, msg::kItemArchiveEnding, msg::kPartEnding, msg::kPartJoin,
    msg::kLeftoverEnding, msg::kFinishEnding, msg::kSetupFile, msg::kDriveConfigFile, msg::kAttributeFile,
    msg::kOldSettings, msg::kSettingsConverter, msg::kNewSettings, msg::kRemovedWorkFile, msg::kRemovedLogFile,
    msg::kDiskTagStart, msg::kDiskTagEnding, msg::kLastDiskTagEnding, msg::kCommandEnding,
    msg::kWatchOnProgramDrive, msg::kWatchHere, msg::kMonitorMarker, msg::kLineTable, msg::kRestartFlag,
    msg::kNoticeFile, msg::kMemoryFlag, msg::kKeyboardFile, msg::kInstallerProgram, msg::kSetupProgram,
    msg::kStartProgram, msg::kRefusedCharacters, msg::kFinishCommand, msg::kSequenceCharacters,
    msg::kEmulateContext, msg::kHelpBoxContext, msg::kYieldingVideoType, msg::kRefreshingVideoType, msg::kDigits,
    msg::kNoLetter, msg::kPickListContext, msg::kInputBoxContext, msg::kWordSeparators, msg::kLanguageCode,
    msg::kEdition, msg::kSeparateDataEdition, msg::kUnpackCommand,
    msg::kWakePattern, msg::kSuccessFlag, msg::kRunUndone, msg::kRunNotUndone, msg::kNoRecord,
    msg::kEntryOffDrive, msg::kDataNotMoved, msg::kDirectoryStays,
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
    static std::string shown(MessageId id, const std::string& insert = "C:\\K7MAIL\\DATA")
    {
        std::string text = messages::read_message_file(file_).texts.at(id);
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
    for (const MessageId id : kUsed)
        EXPECT_TRUE(texts.count(id)) << "missing (" << id.module << "," << id.number << ")";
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
    // A choice list is shown one entry per row; the missing driver's
    // notice goes to the console.
    const std::set<MessageId> choices = {msg::kInstallationKinds, msg::kNextDiskChoices, msg::kDirectoryErrorChoices,
                                         msg::kMonitorChoices};
    for (const MessageId id : kUsed) {
        if (id.module != 1 || id == msg::kCasePairs)
            continue;
        const std::size_t length = choices.contains(id) ? widest_choice(shown(id)) : shown(id).size();
        EXPECT_LE(length, id == msg::kNoDriver ? 79u : 76u) << id.number;
    }
    EXPECT_LE((shown(msg::kNextDiskPrompt) + " 9 " + shown(msg::kNextDiskDrive) + " A ").size(), 76u);
    EXPECT_LE((shown(msg::kUnpacking) + " C:\\K7MAIL\\DATA\\FORMS").size(), 76u);
    EXPECT_LE(shown(msg::kNotInstalled, "A:\\K7MAIL\\DATA\\FORMS.K7A").size(), 76u);
    EXPECT_LE(shown(msg::kDataPhaseProgramsDone).size(), 70u);   // written two columns into a 73-column box
    EXPECT_LE(shown(msg::kDataPhaseKeepDisk).size(), 70u);
    EXPECT_LE(("    " + shown(msg::kArrivalNotice) + "    ").size(), 40u);   // the right half of the header line
    EXPECT_LE(shown(msg::kMonitorTitle).size() + 72u, 80u);                 // title and 70 received characters
}

TEST_F(EnglishSource, DriveFieldsLandOnTheBlanksAfterTheirPrompts)
{
    // The program drive field sits at column 66 of the box of its question
    // and four blanks; the data drive field at column 72 of its question and
    // two.
    struct Case {
        MessageId question;
        std::size_t blanks;
        int field_column;
    };
    for (const Case& c : {Case {msg::kProgramDriveQuestion, 4, 66}, Case {msg::kDataDriveQuestion, 2, 72}}) {
        const std::string prompt = shown(c.question);
        const int start = notice_text_column(prompt.size() + c.blanks);
        const int first_blank = start + static_cast<int>(prompt.size());
        EXPECT_GE(c.field_column, first_blank) << c.question.number;
        EXPECT_LE(c.field_column, first_blank + static_cast<int>(c.blanks) - 1) << c.question.number;
    }
}

TEST_F(EnglishSource, TheFirstQuestionLeavesRoomForItsChoiceBar)
{
    // The prompt and the arrow, framed by three blanks, are printed in the
    // 25 columns left of the centred choice bar of the kinds.
    EXPECT_LE((shown(msg::kChoosePrompt) + "   " + shown(msg::kChooseArrow) + "   ").size(), 25u);
    EXPECT_GT(notice_text_column(widest_choice(shown(msg::kInstallationKinds))) - 2, 25);   // the box's left frame
}

TEST_F(EnglishSource, StatusLineLabelsDoNotOverlap)
{
    const std::string left = "  " + shown(msg::kHelpLabel) + "  ";
    const std::string right = " " + shown(msg::kBackLabel) + " ";
    EXPECT_LE(66 + right.size() - 1, 80u);
    for (const MessageId centre_label : {msg::kListStatus, msg::kInputStatus}) {
        const std::string centre = " " + shown(centre_label) + " ";
        const int start = static_cast<int>(std::nearbyint((80.0 - static_cast<double>(centre.size())) / 2.0));
        EXPECT_GT(start, 3 + static_cast<int>(left.size()) - 1) << centre_label.number;
        EXPECT_LT(start + static_cast<int>(centre.size()) - 1, 66) << centre_label.number;
    }
}

TEST_F(EnglishSource, DataStringsKeepTheShapeTheProgramNeeds)
{
    EXPECT_EQ(shown(msg::kDirectoryPlaceholder).size(), 4u);            // the directory placeholder
    EXPECT_EQ(shown(msg::kDirectoryPlaceholder), "%DIR");
    EXPECT_LE(shown(msg::kStartProgram).size(), 10u);          // typed through the keyboard buffer
    EXPECT_EQ(shown(msg::kEmulateContext).size(), 7u);           // compared with a context's first 7
    EXPECT_EQ(shown(msg::kDigits), "0123456789");
    EXPECT_EQ(shown(msg::kYesNo), "Yes,No");
    EXPECT_EQ(shown(msg::kNoYes), "No,Yes");
    EXPECT_EQ(shown(msg::kAcknowledge).find(','), std::string::npos);   // a single choice
    EXPECT_NE(shown(msg::kRefusedCharacters).find('.'), std::string::npos);
    // The case-pair table comes in whole pairs.
    EXPECT_EQ(shown(msg::kCasePairs).size() % 2, 0u);
}

} // namespace
