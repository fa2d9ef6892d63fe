// The message service on the virtual PC: message files and the cache read
// through DOS, and the program's shared services around it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "installer/messages/dos_message_files.h"
#include "installer/program/fatal_stop.h"
#include "installer/program/program.h"
#include "memory_files.h"
#include "messages/message_cache.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"
#include "pc/machine/errors.h"
#include "pc/toolbox.h"
#include "pc/bios/video.h"
#include "program_fixture.h"

namespace {

using installer::DosMessageFiles;
using installer::MessageService;

// Texts of the tests' own, beside the case pairs, the full work space and
// the restart flag that the program fetches by name.
constexpr messages::MessageId kDirectoryText {1, 20};
constexpr messages::MessageId kLowerInsert {1, 21};
constexpr messages::MessageId kListName {2, 1};
constexpr messages::MessageId kMoreList {2, 2};
constexpr messages::MessageId kMissing {1, 99};

const std::string kSource = messages::write_source({{msg::kCasePairs, "\x87\x80"},
                                                    {msg::kWorkSpaceFull, "The work space is full."},
                                                    {kDirectoryText, "Directory <INSERT>: \x87" "a(HELP=DIR)"},
                                                    {kLowerInsert, "\x87<insert>"},
                                                    {kListName, "K7.LST"},
                                                    {msg::kRestartFlag, "RESTART.FLG"}},
                                                   "");

std::string compiled(const std::string& source = kSource)
{
    return messages::build_message_file(messages::read_source(source, "test"));
}

// Counts the reads that reach the message file through DOS.
class CountingFiles : public DosMessageFiles {
public:
    using DosMessageFiles::DosMessageFiles;
    int reads = 0;
    std::string read(std::uint32_t offset, std::size_t count) override
    {
        ++reads;
        return DosMessageFiles::read(offset, count);
    }
};

struct Service {
    test_installer::ProgramFixture machine {test_installer::ProgramFixture::bare()};
    CountingFiles files {machine.dos()};
    installer::CommonData common;
    installer::BlockStore blocks;
    MessageService service {files, common, blocks, [](std::string&) {}};
};

TEST(DosMessageService, ReadsTheMessageFileThroughDos)
{
    Service s;
    s.machine.put("k7svcmsg.enc", compiled());   // DOS finds names without regard to case
    EXPECT_EQ(s.service.fetch(kListName), "K7.LST");
    EXPECT_EQ(s.service.file_name(), "K7SVCMSG.ENC");
    const int reads = s.files.reads;
    EXPECT_EQ(s.service.fetch(kListName), "K7.LST");
    EXPECT_EQ(s.files.reads, reads);   // pooled
}

TEST(DosMessageService, PrefersTheFileOfTheLanguageCode)
{
    Service s;
    s.machine.put("K7SVCMSG.ENC", compiled());
    s.machine.put("K7SVCMSG.FRC", compiled("module 2\n1 \"F.LST\"\n"));
    s.common.put_text(1, "FR");
    EXPECT_EQ(s.service.fetch(kListName), "F.LST");
}

TEST(DosMessageService, TakesTheCacheFromTheCurrentDirectory)
{
    Service s;
    const std::string file = compiled();
    s.machine.put("K7SVCMSG.ENC", file);
    s.machine.put("MSGCACHE.DAT", messages::build_message_cache(file));
    EXPECT_EQ(s.service.fetch(msg::kWorkSpaceFull), "The work space is full.");
    EXPECT_EQ(s.files.reads, 0);
}

TEST(DosMessageService, SuspendLetsGoOfTheMessageFile)
{
    Service s;
    s.machine.put("K7SVCMSG.ENC", compiled());
    s.service.fetch(msg::kWorkSpaceFull);
    // While the file is open DOS will not delete it.
    EXPECT_EQ(s.machine.dos().remove("K7SVCMSG.ENC"), pc::Error::sharing_violation);
    s.service.suspend();
    EXPECT_EQ(s.machine.dos().remove("K7SVCMSG.ENC"), pc::Error::none);
    EXPECT_EQ(s.service.fetch(msg::kWorkSpaceFull), "The work space is full.");   // from the pool
}

// The program's state on one virtual PC, without a message file.
struct ProgramOnPc : test_installer::ProgramFixture {
    ProgramOnPc() : ProgramFixture(bare()) {}
};

TEST(Program, RoutinesReachTheCurrentProgram)
{
    ProgramOnPc p;
    p.put("K7SVCMSG.ENC", compiled());
    EXPECT_EQ(installer::GetMessage(kListName), "K7.LST");
    EXPECT_EQ(installer::CountFiles("*.ENC"), 1);
    EXPECT_EQ(installer::FileSize("K7SVCMSG.ENC"), compiled().size());
    EXPECT_EQ(installer::ReadSmallFile("K7SVCMSG.ENC"), compiled());
    installer::common_data().put_text(7, "x");
    EXPECT_EQ(p.program.common().text(7), "x");
    EXPECT_GT(installer::MessagePoolFill(), 2);
    installer::SuspendMessages();
    EXPECT_EQ(p.program.messages().state(), MessageService::State::suspended);
    EXPECT_EQ(installer::GetMessage(kListName), "K7.LST");
}

TEST(Program, TheNationalUpperCaseUsesTheCasePairsMessage)
{
    ProgramOnPc p;
    p.put("K7SVCMSG.ENC", compiled());
    std::string text = "\x87" "abc";
    installer::UpperCase(text);
    EXPECT_EQ(text, "\x80" "ABC");
    // The fetch that loads the table upper-cases its own copy for the
    // placeholder search; both work in one go.
    ProgramOnPc q;
    q.put("K7SVCMSG.ENC", compiled());
    EXPECT_EQ(installer::GetMessage(kLowerInsert, "X"), "\x87X");
    EXPECT_EQ(installer::GetMessage(kDirectoryText, "C:\\K7"), "Directory C:\\K7: \x87" "a");
    EXPECT_EQ(installer::common_data().text(202), "DIR");
    text = "\x87";
    installer::UpperCase(text);
    EXPECT_EQ(text, "\x80");
}

TEST(Program, AMissingMessageGoesToTheNotice)
{
    ProgramOnPc p;
    p.put("K7SVCMSG.ENC", compiled());
    std::vector<std::string> notices;
    p.program.set_message_notice([&](const std::string& n) { notices.push_back(n); });
    EXPECT_EQ(installer::GetMessage(kMissing), "");
    EXPECT_EQ(notices, std::vector<std::string> {" Requested message #99 in module #1 does not exist. "});
}

TEST(Program, NoMessageFileSoundsThreeBeepsAndEndsTheProgram)
{
    // Three tones of timer divisor 1331 (1193180 / 1331 is about 896 Hz)
    // through timer channel 2 and the speaker gate, the clock off, the
    // restart flag gone, and the reason told to the host.
    ProgramOnPc p;
    p.put("RESTART.FLG", "");
    installer::toolbox().clock_on();
    const std::uint32_t start = p.pc.clock().ticks();
    try {
        installer::GetMessage(msg::kWorkSpaceFull);
        FAIL() << "the program went on";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.kind, pc::ProgramExit::Kind::terminate);
        EXPECT_EQ(end.code, installer::kFatalExitCode);
        EXPECT_NE(end.message.find("K7SVCMSG.ENC"), std::string::npos) << end.message;
    }
    EXPECT_EQ(p.pc.transcript().lines(), std::vector<std::string>(3, "beep 896 Hz"));
    EXPECT_EQ(p.pc.in(0x61) & 3, 0);
    // Each tone lasts two ticks and each pause two more.
    EXPECT_GE(p.pc.clock().ticks() - start, 12u);
    EXPECT_FALSE(installer::toolbox().clock_running());
    EXPECT_FALSE(p.has("RESTART.FLG"));
}

TEST(Program, TheEndIsTheSameWithoutARestartFlag)
{
    ProgramOnPc p;
    EXPECT_THROW(installer::GetMessage(kListName), pc::ProgramExit);
}

TEST(Program, ASeventeenthBlockEndsTheProgram)
{
    ProgramOnPc p;
    p.put("K7SVCMSG.ENC", compiled());
    p.put("RESTART.FLG", "");
    installer::toolbox().clock_on();
    for (int i = 0; i < 16; ++i)
        installer::block_store().store("x");
    try {
        installer::block_store().store("one too many");
        FAIL() << "the program went on";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.code, installer::kFatalExitCode);
        EXPECT_EQ(end.message, "The work space is full.");
    }
    EXPECT_FALSE(installer::toolbox().clock_running());
    EXPECT_FALSE(p.has("RESTART.FLG"));
    EXPECT_EQ(p.pc.video().char_at(0, 0), 'T');   // the text on the console
}

TEST(Program, TheProgramsOwnCopyServesWhenTheStartDirectoryHasNone)
{
    test_files::MemoryFiles own;
    own.files["K7SVCMSG.ENC"] = compiled("module 2\n1 \"OWN.LST\"\n2 \"MORE.LST\"\n");
    {
        ProgramOnPc p;
        p.program.set_message_fallback(&own);
        EXPECT_EQ(installer::GetMessage(kListName), "OWN.LST");
        // After a suspension (another disk in the drive) it is opened again.
        installer::SuspendMessages();
        EXPECT_EQ(installer::GetMessage(kMoreList), "MORE.LST");
    }
    // A message file in the start directory comes first.
    ProgramOnPc q;
    q.put("K7SVCMSG.ENC", compiled());
    q.program.set_message_fallback(&own);
    EXPECT_EQ(installer::GetMessage(kListName), "K7.LST");
}

TEST(Program, NoneAreCurrentOutsideAUse)
{
    EXPECT_THROW(installer::current_program(), std::logic_error);
}

} // namespace
