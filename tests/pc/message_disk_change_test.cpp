// The installer's message service across a change of the diskette that
// holds the message file: suspended first, it reopens the file on the new
// disk; left open, its next read meets the invalid disk change.
#include "pc_fixture.h"

#include "installer/messages/dos_message_files.h"
#include "installer/messages/message_service.h"
#include "installer/shared/block_store.h"
#include "installer/shared/common_data.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/machine/regs.h"

#include <gtest/gtest.h>

namespace {

const std::string kSource = "module 1\n"
                            "15 \"Insert the next disk.\"\n"
                            "16 \"Copying the files.\"\n";

// The message file on both installation disks, the program started from A:,
// and a critical-error handler that fails the call and counts the calls.
struct InstallFromDiskette {
    pc_test::Machine m{config()};
    installer::DosMessageFiles files{m.dos()};
    installer::CommonData common;
    installer::BlockStore blocks;
    installer::MessageService service{files, common, blocks, [](std::string&) {}};
    std::vector<int> critical_codes;

    static pc::Config config()
    {
        pc::Config c;
        c.start = "A:\\INSTALL.EXE";
        return c;
    }
    InstallFromDiskette()
    {
        std::string file = messages::build_message_file(messages::read_source(kSource, "test"));
        testing_support::write_file(m.disk(1) + "/K7SVCMSG.ENC", file);
        testing_support::write_file(m.disk(2) + "/K7SVCMSG.ENC", file);
        pc::FarPtr at{0x3000, 0};
        m.pc->interrupts().install(at, [this](pc::Regs& r) {
            critical_codes.push_back(r.di);
            r.set_al(3);
        });
        m.pc->interrupts().set_vector(0x24, at);
    }
};

} // namespace

TEST(MessagesAcrossADiskChange, SuspendedTheServiceReadsFromTheNewDisk)
{
    InstallFromDiskette run;
    ASSERT_EQ(run.m.dos().current_drive(), 0);
    EXPECT_EQ(run.service.fetch(1, 15), "Insert the next disk.");
    run.service.suspend();
    run.m.pc->insert_disk('A', 2);
    EXPECT_EQ(run.service.fetch(1, 16), "Copying the files.");
    EXPECT_TRUE(run.critical_codes.empty());
}

TEST(MessagesAcrossADiskChange, LeftOpenTheMessageFileCannotBeReadAfterTheChange)
{
    InstallFromDiskette run;
    EXPECT_EQ(run.service.fetch(1, 15), "Insert the next disk.");
    run.m.pc->insert_disk('A', 2); // without suspending the service
    EXPECT_NE(run.service.fetch(1, 16), "Copying the files.");
    EXPECT_EQ(run.critical_codes, std::vector<int>{0x0F});
    EXPECT_EQ(run.m.dos().last_error(), pc::Error::invalid_disk_change);
}
