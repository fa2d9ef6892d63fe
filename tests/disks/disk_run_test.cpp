// The installation's command lines, built from the message names as the
// installation run builds them, run through the virtual PC's command
// interpreter with the built diskettes in drive A: and temporary folders as
// C: and D:; then the start program that the installation leaves, with a
// round trip through the installed tools, and the settings conversion.
#include "disk_fixture.h"
#include "pc_fixture.h"

#include "pc/shell/command.h"
#include "pc/frontend/screen_text.h"

#include <gtest/gtest.h>

using disk_test::disk;
using disk_test::dos_lines;
using disk_test::name;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

namespace fs = std::filesystem;

namespace {

// The three diskettes in A:, C: and D: on folders of their own, A:\ current.
struct Installation {
    testing_support::TempDir drives;
    std::unique_ptr<pc_test::Machine> m;
    std::string directory = "MAIL";
    std::vector<std::string> lines_run;
    std::vector<int> codes;

    Installation()
    {
        fs::create_directories(c());
        fs::create_directories(d());
        pc::Config config;
        config.drives = pc::parse_drive_map("A=" + disk(1) + "|" + disk(2) + "|" + disk(3) + ";C=" + c() + ";D=" + d());
        config.start = "A:\\INSTALL.EXE";
        m = std::make_unique<pc_test::Machine>(std::move(config));
    }
    std::string c() const { return drives / "c"; }
    std::string d() const { return drives / "d"; }

    bool exists(const std::string& dos_path) { return m->dos().attributes(dos_path).ok(); }
    int run(const std::string& line)
    {
        lines_run.push_back(line);
        codes.push_back(m->pc->command().run(line));
        return codes.back();
    }
    // The entry with the placeholder replaced by the installation directory.
    std::string replaced(std::string entry) const
    {
        std::string upper = entry;
        for (auto& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (auto at = upper.find(name(70)); at != std::string::npos)
            entry.replace(at, name(70).size(), directory);
        return entry;
    }
    void unpack_subroutine(const std::string& source, const std::string& target)
    {
        run(name(356) + " " + source + " " + target + name(161));
    }

    // Directories, then the disk rounds up to the last disk, then the items'
    // finishing: what the run does on the program drive C:. `last_disk`
    // stops the rounds early, as a set without its last diskette would.
    void program_drive_part(int last_disk = 3)
    {
        auto list = dos_lines(disk(1) + "/INSTALL.LST");
        std::vector<std::string> entries;
        for (std::size_t i = 2; i < list.size(); ++i) {
            entries.push_back(list[i].substr(1));
            ASSERT_EQ(m->dos().make_dir("C" + replaced(list[i].substr(1))), pc::Error::none) << list[i];
        }
        auto items = dos_lines(disk(1) + "/K7ITEMS.LST");
        std::vector<bool> done(items.size(), false);
        for (int n = 1; n <= last_disk; ++n) {
            if (n > 1)
                m->pc->swap_disk('A');
            for (auto& entry : entries) {
                std::string source = "A" + entry + name(127);
                if (!exists(source))
                    continue;
                entry = replaced(entry);
                unpack_subroutine(source, "C" + entry + name(127));
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                std::string item = items[i];
                std::string archive = "A" + name(143) + item.substr(item.find_last_of(":\\/]") + 1) + name(144);
                if (!exists(archive))
                    continue;
                if (!done[i]) {
                    done[i] = true;
                    run(name(356) + "  " + archive + " C" + item + name(146));
                } else {
                    run(name(356) + "  C" + item + name(147) + archive + " C" + item + name(146));
                }
                break;
            }
        }
        for (const auto& item : items)
            run(name(242) + " C" + item + name(149));
        write_file(c() + "/K7DIR.DAT", directory + "\r\n");
    }

    std::string screen() { return pc::screen_text(*m->pc); }
};

} // namespace

TEST(DiskRun, OneDriveInstallationUnpacksEveryArchiveAndFinishesTheItem)
{
    Installation inst;
    inst.program_drive_part();
    EXPECT_EQ(inst.lines_run, (std::vector<std::string>{
                                  "K7UNPACK A:\\%DIR.K7A C:\\MAIL.K7A >NUL",
                                  "K7UNPACK A:\\%DIR\\MAN.K7A C:\\MAIL\\MAN.K7A >NUL",
                                  "K7UNPACK  A:\\MAILTOOL.K7A C:\\MAILTOOL.PRT",
                                  "K7UNPACK  C:\\MAILTOOL.PRT + A:\\MAILTOOL.K7A C:\\MAILTOOL.PRT",
                                  "K7FINISH C:\\MAILTOOL.PRT",
                              }));
    EXPECT_EQ(inst.codes, std::vector<int>(inst.lines_run.size(), 0)) << inst.screen();
    for (const char* f : {"K7MAIL.BAT", "K7CONV.EXE", "K7MAIL/PACKSACK.EXE", "K7MAIL/OPENSACK.EXE",
                          "K7MAIL/REPLYMEM.EXE", "K7MAIL/BAGSWEEP.EXE", "MAIL/README.TXT", "MAIL/DATA.K7A",
                          "MAIL/MAN/PACKSACK.1", "MAIL/MAN/OPENSACK.1", "MAIL/MAN/REPLYMEM.1", "MAIL/MAN/BAGSWEEP.1"})
        EXPECT_TRUE(file_exists(inst.c() + "/" + f)) << f;
    EXPECT_FALSE(file_exists(inst.c() + "/MAILTOOL.PRT"));
    EXPECT_TRUE(fs::is_directory(inst.c() + "/MAIL/WORK"));

    // The start program, as the keys the installation leaves run it, lists
    // what was installed; with TRIP it sends a message round the tools.
    ASSERT_EQ(inst.run("C:"), 0);
    EXPECT_EQ(inst.run("\\" + name(228)), 0);
    std::string screen = inst.screen();
    EXPECT_NE(screen.find("\\K7MAIL\\PACKSACK.EXE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("MAIL"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\\K7MAIL TRIP"), std::string::npos) << screen;

    // The trip sends copies, so that it goes round again.
    for (int trip = 1; trip <= 2; ++trip) {
        EXPECT_EQ(inst.run("\\" + name(228) + " TRIP"), 0) << "trip " << trip;
        screen = inst.screen();
        EXPECT_NE(screen.find("The round trip worked"), std::string::npos) << "trip " << trip << "\n" << screen;
    }
    EXPECT_NE(screen.find("Subject: Re:Lunch on Friday\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Subject: Re:Lunch on Friday\n"), screen.rfind("Subject: Re:Lunch on Friday\n")) << screen;
    std::string reply = read_file(inst.c() + "/K7MAIL/TRIP/IN/REPLY.TXT");
    EXPECT_NE(reply.find("SUBJECT: Lunch on Friday"), std::string::npos) << reply;
    EXPECT_NE(read_file(inst.c() + "/K7MAIL/TRIP/IN/BODY.TXT").find("M E M O R A N D U M"), std::string::npos);
}

TEST(DiskRun, ASeparateDataDriveGetsTheDataThroughTheMoveList)
{
    Installation inst;
    inst.program_drive_part();
    // The data phase: the data directories on D:, the move list's archives
    // unpacked there, the program drive's copies of data-only directories
    // removed.
    auto list = dos_lines(disk(1) + "/INSTALL.LST");
    std::vector<std::string> data_only;
    for (std::size_t i = 2; i < list.size(); ++i) {
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(list[i][0])));
        if (type == 'B' || type == 'U') {
            ASSERT_EQ(inst.m->dos().make_dir("D" + inst.replaced(list[i].substr(1))), pc::Error::none);
        }
        if (type == 'U')
            data_only.push_back("C" + inst.replaced(list[i].substr(1)));
    }
    for (const auto& line : dos_lines(disk(1) + "/K7MOVE.LST")) {
        std::string moved = inst.replaced(line);
        ASSERT_TRUE(inst.exists("C" + moved)) << moved;
        inst.unpack_subroutine("C" + moved, "D" + moved);
        EXPECT_EQ(inst.codes.back(), 0) << inst.screen();
    }
    for (const auto& dir : data_only) {
        EXPECT_EQ(inst.m->dos().remove(dir + name(127)), pc::Error::none);
        EXPECT_EQ(inst.m->dos().remove_dir(dir), pc::Error::none) << dir << " is not empty";
    }
    for (const char* f : {"ENV.LST", "BODY.TXT", "SAMPLE.BAG"})
        EXPECT_TRUE(file_exists(inst.d() + "/MAIL/DATA/" + f)) << f;
    EXPECT_NE(read_file(inst.d() + "/MAIL/DATA/SAMPLE.BAG").find("<START OF BAG>"), std::string::npos);
    EXPECT_FALSE(fs::exists(inst.c() + "/MAIL/DATA"));
    EXPECT_TRUE(fs::is_directory(inst.d() + "/MAIL/WORK"));
}

TEST(DiskRun, ASetWithoutItsLastDisketteCannotBeFinished)
{
    Installation inst;
    inst.program_drive_part(2);
    ASSERT_EQ(inst.lines_run.back(), "K7FINISH C:\\MAILTOOL.PRT");
    EXPECT_EQ(inst.codes.back(), 1);
    EXPECT_NE(inst.screen().find("missing?"), std::string::npos) << inst.screen();
    EXPECT_TRUE(file_exists(inst.c() + "/MAILTOOL.PRT"));
    EXPECT_FALSE(file_exists(inst.c() + "/K7MAIL.BAT"));
}

// Entries are searched under their replaced names on later diskettes: an
// installation directory named like the item finds the item's pieces there
// and hands each to the directory form, which refuses it and writes nothing.
TEST(DiskRun, AnInstallationDirectoryNamedLikeTheItemLeavesItsPiecesAlone)
{
    Installation inst;
    inst.directory = "MAILTOOL";
    inst.program_drive_part();
    std::vector<int> piece_codes;
    for (std::size_t i = 0; i < inst.lines_run.size(); ++i) {
        if (inst.lines_run[i] == "K7UNPACK A:\\MAILTOOL.K7A C:\\MAILTOOL.K7A >NUL")
            piece_codes.push_back(inst.codes[i]);
        else
            EXPECT_EQ(inst.codes[i], 0) << inst.lines_run[i];
    }
    EXPECT_EQ(piece_codes, (std::vector<int>{1, 1}));
    EXPECT_TRUE(file_exists(inst.c() + "/K7MAIL.BAT"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(inst.c() + "/MAILTOOL"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DATA", "DATA.K7A", "MAN", "README.TXT", "WORK"}));
}

TEST(DiskRun, TheConversionRunsFromTheProgramDrive)
{
    Installation inst;
    inst.program_drive_part();
    write_file(inst.c() + "/K7OLD.CFG", "USER=ALICE\r\nPORT=COM2\r\n");
    std::string line = "C" + name(154) + " C" + name(153) + " C" + name(155);
    EXPECT_EQ(line, "C:\\K7CONV.EXE C:\\K7OLD.CFG C:\\K7NEW.CFG");
    EXPECT_EQ(inst.run(line), 0) << inst.screen();
    EXPECT_EQ(read_file(inst.c() + "/K7NEW.CFG"), "# mail settings 2\r\nuser.name = ALICE\r\nline.port = COM2\r\n");
}
