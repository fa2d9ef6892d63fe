// The message service over in-memory files: fetching, pooling, the cache,
// the language code, suspend and resume, and the missing message and file.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "installer/helpers/text_helpers.h"
#include "installer/messages/message_service.h"
#include "installer/shared/block_store.h"
#include "installer/shared/common_data.h"
#include "memory_files.h"
#include "messages/message_cache.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"

namespace {

using installer::MessageService;

// Runs a MessageService on in-memory files and checks both the texts it returns and, through the
// file counters, where they came from. The first fetch opens the message file and loads the index
// tables and the pool; later fetches take pooled texts from memory, and suspend() moves the tables
// into block store slots until the next use. The tests each build their own Fixture, so no pool or
// counter carries over. Stopped is thrown in place of the program's fatal stop, which lets a test
// catch it.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped") {}
};

// The gaps in the numbers matter: module 1 has no 6 to 9 and module 2 has no 2, and the test of
// missing messages asks for some of these.
const std::string kSource = "module 1\n"
                            "1 \"Hello\"\n"
                            "2 \"Disk <insert> of <INSERT>.\"\n"
                            "3 \"Choose a drive(HELP=DRIVES)\"\n"
                            "4 \"(HELP=)\"\n"
                            "5 \"a\\x87<INSERT>\"\n"
                            "10 \"\\x87\\x80\"\n"
                            "module 2\n"
                            "1 \":\\\\INSTALL.LST\"\n"
                            "3 \"data\"\n";

std::string compiled(const std::string& source = kSource)
{
    return messages::build_message_file(messages::read_source(source, "test"));
}

// A message service over in-memory files, with the notices it shows.
struct Fixture {
    test_files::MemoryFiles files;
    installer::CommonData common;
    installer::BlockStore blocks {[](messages::MessageId) { throw Stopped(); }};
    std::vector<std::string> notices;
    MessageService service {files, common, blocks, [](std::string& t) { installer::upper_case_by_pairs(t, ""); },
                            MessageService::Hooks {[this](const std::string& n) { notices.push_back(n); },
                                                   [] { throw Stopped(); }}};

    // Building the service opens nothing, so a test can still add a cache or another language file
    // before its first fetch.
    explicit Fixture(const std::string& file = compiled()) { files.files["K7SVCMSG.ENC"] = file; }
};

TEST(MessageService, FetchesFromBothModules)
{
    Fixture f;
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");
    EXPECT_EQ(f.service.fetch(2, 1), ":\\INSTALL.LST");
    EXPECT_EQ(f.service.fetch(3, 3), "data");   // op 3 reads module 2
    EXPECT_EQ(f.service.state(), MessageService::State::open);
    EXPECT_TRUE(f.notices.empty());
}

TEST(MessageService, ReplacesTheFirstInsertWithoutRegardToCase)
{
    Fixture f;
    EXPECT_EQ(f.service.fetch(1, 2, "2"), "Disk 2 of <INSERT>.");
    // An empty insert still removes the placeholder, which leaves the two spaces around it side by
    // side.
    EXPECT_EQ(f.service.fetch(1, 2, ""), "Disk  of <INSERT>.");
    EXPECT_EQ(f.service.fetch(1, 1, "ignored"), "Hello");
}

TEST(MessageService, CutsTheHelpReferenceIntoField202)
{
    Fixture f;
    EXPECT_EQ(f.service.fetch(1, 3), "Choose a drive");
    EXPECT_EQ(f.common.text(202), "DRIVES");
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");
    EXPECT_EQ(f.common.text(202), "DRIVES");   // a text without a reference leaves it
    EXPECT_EQ(f.service.fetch(1, 4), "");
    // A reference with an empty topic counts as a reference, so it overwrites the DRIVES left by
    // message 3.
    EXPECT_EQ(f.common.text(202), "");
}

TEST(MessageService, AMissingMessageIsShownAndGivesAnEmptyText)
{
    Fixture f;
    for (int number : {6, 9, 11, 5000, 0, -1})   // gaps, past the index, not a number
        EXPECT_EQ(f.service.fetch(1, number, "x"), "") << number;
    EXPECT_EQ(f.service.fetch(2, 2), "");
    // Six bad numbers in module 1 and one in module 2 make seven notices, the last at index 6.
    ASSERT_EQ(f.notices.size(), 7u);
    EXPECT_EQ(f.notices[0], " Requested message #6 in module #1 does not exist. ");
    EXPECT_EQ(f.notices[6], " Requested message #2 in module #2 does not exist. ");
}

TEST(MessageService, OpsOutsideTheFetchesTouchNothing)
{
    Fixture f;
    // With an op that fetches nothing, the insert argument comes back unchanged as the result.
    for (int op : {0, 4, 5, -4, -9999})
        EXPECT_EQ(f.service.fetch(op, 1, "kept"), "kept") << op;
    EXPECT_EQ(f.service.state(), MessageService::State::unopened);
    EXPECT_EQ(f.files.opens + f.files.reads + f.files.cache_reads, 0);
    // The mark is 0 while no pool is loaded; a fresh pool starts at 2.
    EXPECT_EQ(f.service.fill_mark(), 0);
}

TEST(MessageService, ASecondFetchOfAPooledTextReadsNothing)
{
    Fixture f;
    f.service.fetch(1, 1);
    const int reads = f.files.reads;
    const std::int16_t fill = f.service.fill_mark();
    // A fresh pool's mark is 2 and the five letters of Hello move it to 7. No length is stored
    // with the text, since the index holds it.
    EXPECT_EQ(fill, 2 + 5);
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");
    EXPECT_EQ(f.files.reads, reads);
    EXPECT_EQ(f.service.fill_mark(), fill);
}

TEST(MessageService, WithoutACacheTheIndexesComeFromTheFile)
{
    Fixture f;
    // One fetch from module 1 loads the indexes of both modules, three reads each, so with the
    // text itself the count is 7.
    f.service.fetch(1, 1);
    // Per module: the index offset, the index size word and the index; then
    // the text.
    EXPECT_EQ(f.files.reads, 3 * 2 + 1);
    EXPECT_EQ(f.files.opens, 1);
}

TEST(MessageService, ACacheSuppliesTheTablesAndTheFilledPool)
{
    const std::string file = compiled();
    Fixture f(file);
    // The cache must be built from the same message file, because its tables hold positions in
    // that file.
    f.files.files["MSGCACHE.DAT"] = messages::build_message_cache(file);
    EXPECT_EQ(f.service.fetch(1, 3), "Choose a drive");
    EXPECT_EQ(f.service.fetch(2, 1), ":\\INSTALL.LST");
    EXPECT_EQ(f.files.reads, 0);   // neither the index nor the pooled texts
    EXPECT_EQ(f.files.cache_reads, 1);
    EXPECT_EQ(f.service.fetch(1, 2, "1"), "Disk 1 of <INSERT>.");
}

TEST(MessageService, AFullPoolReadsEveryTime)
{
    // A cache whose pool has room for "Hello" (5 + 1 bytes) and nothing more.
    const std::string file = compiled();
    Fixture f(file);
    f.files.files["MSGCACHE.DAT"] = messages::build_message_cache(file, 3);
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");
    EXPECT_EQ(f.files.reads, 0);
    // The text never enters the pool, so each turn costs one more read.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(f.service.fetch(2, 3), "data");   // 4 bytes need 5 of the 2 free
        EXPECT_EQ(f.files.reads, i);
    }
    // Only Hello was added, 2 + 5; a text that finds no room leaves the mark where it was.
    EXPECT_EQ(f.service.fill_mark(), 7);
}

TEST(MessageService, ADamagedCacheIsPassedOver)
{
    const std::string file = compiled();
    // The first cache is cut short, the second has only half a length word, and the third has
    // complete sections but zeros for both index offsets and the fill mark.
    for (const std::string& cache : {messages::build_message_cache(file).substr(0, 30), std::string("\x02"),
                                     std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x00\x00", 14)}) {
        Fixture f(file);
        f.files.files["MSGCACHE.DAT"] = cache;
        EXPECT_EQ(f.service.fetch(1, 1), "Hello");
        EXPECT_EQ(f.service.fetch(2, 3), "data");
        EXPECT_EQ(f.service.fill_mark(), 2 + 5 + 4);   // a fresh pool
    }
}

TEST(MessageService, TheLanguageCodeChoosesTheFile)
{
    const std::string german = compiled("module 1\n1 \"Hallo\"\n");
    struct Case {
        std::string code;
        bool german_present;
        const char* expected;
    };
    // The code supplies the first two letters of the extension, so DE asks for K7SVCMSG.DEC. When
    // that file is absent or the code is unusable, the service falls back to K7SVCMSG.ENC.
    for (const auto& c : {Case {"DE", true, "Hallo"}, Case {"de", true, "Hallo"}, Case {"DE", false, "Hello"},
                          Case {"EN", true, "Hello"}, Case {"D?", true, "Hello"}, Case {"", true, "Hello"}}) {
        Fixture f;
        f.files.files["K7SVCMSG.DEC"] = german;
        // A file with this very name exists so that the English result for D? shows the code was
        // refused, not that its file was missing.
        f.files.files["K7SVCMSG.D?C"] = german;
        if (!c.german_present)
            f.files.files.erase("K7SVCMSG.DEC");
        // Field 1 holds the language code and is set before the first fetch, which picks the file.
        f.common.put_text(1, c.code);
        EXPECT_EQ(f.service.fetch(1, 1), c.expected) << c.code;
    }
}

TEST(MessageService, NoMessageFileIsAFatalStop)
{
    Fixture f;
    f.files.files.clear();
    EXPECT_THROW(f.service.fetch(1, 1), Stopped);
    // An absent file is noticed through exists(), so the stop comes before any attempt to open it.
    EXPECT_EQ(f.files.opens, 0);

    Fixture g;
    // Here the file exists but cannot be opened, the second way to the same stop.
    g.files.unopenable.insert("K7SVCMSG.ENC");
    EXPECT_THROW(g.service.fetch(1, 1), Stopped);
}

TEST(MessageService, SuspendParksTheTablesAndResumeTakesThemBack)
{
    Fixture f;
    f.service.fetch(1, 1);
    const std::int16_t fill = f.service.fill_mark();
    f.service.suspend();
    EXPECT_EQ(f.service.state(), MessageService::State::suspended);
    EXPECT_FALSE(f.files.is_open);
    EXPECT_EQ(f.files.closes, 1);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_TRUE(f.blocks.in_use(slot)) << slot;

    const int reads = f.files.reads;
    // The fetch itself resumes the service: it reopens the file and empties the three slots, yet
    // reads nothing, as Hello is still pooled.
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");   // from the restored pool
    EXPECT_EQ(f.files.reads, reads);
    EXPECT_EQ(f.service.state(), MessageService::State::open);
    EXPECT_TRUE(f.files.is_open);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_FALSE(f.blocks.in_use(slot)) << slot;
    EXPECT_EQ(f.service.fill_mark(), fill);
    EXPECT_EQ(f.service.fetch(2, 3), "data");

    // The fill mark query resumes as well.
    f.service.suspend();
    // The mark has grown by the 4 bytes of data, fetched after fill was taken.
    EXPECT_EQ(f.service.fill_mark(), fill + 4);
    EXPECT_EQ(f.service.state(), MessageService::State::open);
}

TEST(MessageService, AFileGoneWhileSuspendedIsOpenedAgainWhenNeeded)
{
    Fixture f;
    const std::string file = f.files.files["K7SVCMSG.ENC"];
    f.service.fetch(1, 1);
    f.service.suspend();
    // Erasing is possible only because suspend() has closed the file, so MemoryFiles holds no
    // pointer into the entry.
    f.files.files.erase("K7SVCMSG.ENC");            // another disk in the drive
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");      // pooled
    // The index survived the suspend, so the length 4 is known and that many blanks come back
    // without a fatal stop.
    EXPECT_EQ(f.service.fetch(2, 3), "    ");       // unreadable: blanks, as a failed read
    f.files.files["K7SVCMSG.ENC"] = file;           // the disk is back
    // This message was never fetched before, so its text can only come from the reopened file.
    EXPECT_EQ(f.service.fetch(2, 1), ":\\INSTALL.LST");
}

TEST(MessageService, SuspendBeforeTheFirstFetchDoesNothing)
{
    Fixture f;
    f.service.suspend();
    // There are no tables to park yet, so the state stays unopened and the first fetch later loads
    // everything as usual.
    EXPECT_EQ(f.service.state(), MessageService::State::unopened);
    EXPECT_FALSE(f.blocks.in_use(1));
    EXPECT_EQ(f.service.fetch(1, 1), "Hello");
}

} // namespace
