// The conversion of an earlier installation's settings: the new file that
// a good old file gives, the old files it refuses (a line past the bound
// among them), and the program's run.
#include "disks/programs/settings_conversion.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

// Compares what disks::convert_settings returns for old settings text, either the new text or an
// error, and then runs the K7CONV program on files in a temporary directory. The first two tests
// work purely in memory. The last looks at exit status, printed message and output file, and its
// runs must keep their order, because the file written by the first run is what the refused second
// run must leave alone.
TEST(Settings, KnownNamesGetTheirNewKeysInOrderAndOthersAreKept)
{
    // The \x1a stands in a literal of its own because a hex escape swallows the hex digits after
    // it, and the E and D of EDITOR would join it.
    auto c = disks::convert_settings("; settings of the earlier installation\r\n"
                                     "speed=2400\r\n"
                                     "Colour = BLUE ON WHITE \r\n"
                                     "\r\n"
                                     "PORT=com2\r\n"
                                     "USER= Alice Smith\r\n"
                                     "MAILDIR=C:\\MAIL\\IN\r\n"
                                     "\x1a"
                                     "EDITOR=ignored after the end of the text\r\n");
    ASSERT_EQ(c.error, "");
    // Input order does not matter: USER comes after PORT and speed, yet user.name leads. The value
    // com2 is upper-cased, blanks around values go, and the unknown Colour is kept under other. in
    // lower case.
    EXPECT_EQ(c.text, "# mail settings 2\r\n"
                      "user.name = Alice Smith\r\n"
                      "line.port = COM2\r\n"
                      "line.speed = 2400\r\n"
                      "mail.directory = C:\\MAIL\\IN\r\n"
                      "other.colour = BLUE ON WHITE\r\n");
    EXPECT_EQ(disks::convert_settings("").text, "# mail settings 2\r\n");
}

TEST(Settings, RefusesLinesItCannotReadWithTheirNumber)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"USER=A\r\nPORT COM1\r\n", "line 2: expected NAME=VALUE"},
        {"=x\r\n", "line 1: a setting without a name"},
        {"PORT=COM5\r\n", "line 1: PORT must be COM1 to COM4"},
        {"SPEED=fast\r\n", "SPEED must be a line speed"},
        {"SPEED=200\r\n", "SPEED must be a line speed"},
        {"SPEED=9999999999\r\n", "SPEED must be a line speed"},
        {"user=a\r\nUSER=b\r\n", "line 2: USER is set twice"},
        // A lone CR would end a line of the new file inside a value.
        {"USER=A\rline.port = COM9\r\n", "line 1: a CR inside the line"},
        {"EDITOR=E\r\nNAME\rX=1\r\n", "line 2: a CR inside the line"},
        {"USER=A\r\nEDITOR=" + std::string(5000, 'e') + "\r\n", "line 2: longer than 4096 bytes"},
    };
    for (const auto& [text, error] : cases) {
        auto c = disks::convert_settings(text);
        EXPECT_NE(c.error.find(error), std::string::npos) << text << " gave " << c.error;
    }
    // CRs at the line end are part of it, however many.
    EXPECT_EQ(disks::convert_settings("USER=A \r\r\n").text, "# mail settings 2\r\nuser.name = A\r\n");
    // A name set again far down a long file is found there.
    std::string many;
    for (int i = 1; i <= 20000; ++i)
        many += "NAME" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    EXPECT_EQ(disks::convert_settings(many + "name7=again\r\n").error, "line 20001: NAME7 is set twice");
    EXPECT_EQ(disks::convert_settings(many).error, "");
}

TEST(Settings, TheProgramWritesTheNewFileOrNothing)
{
    testing_support::TempDir t;
    write_file(t / "K7OLD.CFG", "PORT=COM1\r\n");
    auto r = testing_support::run({K7CONV_PATH, t / "K7OLD.CFG", t / "K7NEW.CFG"}, t.str());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(t / "K7NEW.CFG"), "# mail settings 2\r\nline.port = COM1\r\n");

    write_file(t / "K7OLD.CFG", "PORT=COM9\r\n");
    r = testing_support::run({K7CONV_PATH, t / "K7OLD.CFG", t / "K7NEW.CFG"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("line 1: PORT must be COM1 to COM4"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(t / "K7NEW.CFG"), "# mail settings 2\r\nline.port = COM1\r\n");

    // A line of 64 MiB is refused without the new file, as soon as the
    // bound is passed.
    {
        std::ofstream big(t / "K7OLD.CFG", std::ios::binary);
        big << "USER=A\r\nEDITOR=";
        const std::string block(1 << 20, 'e');
        for (int i = 0; i < 64; ++i)
            big << block;
        big << "\r\n";
    }
    r = testing_support::run({K7CONV_PATH, t / "K7OLD.CFG", t / "K7NEW.CFG"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("line 2: longer than 4096 bytes"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(t / "K7NEW.CFG"), "# mail settings 2\r\nline.port = COM1\r\n");

    r = testing_support::run({K7CONV_PATH, t / "NONE.CFG", t / "OTHER.CFG"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot read"), std::string::npos) << r.output;
    EXPECT_FALSE(file_exists(t / "OTHER.CFG"));
    r = testing_support::run({K7CONV_PATH, t / "K7OLD.CFG"}, t.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Usage: K7CONV"), std::string::npos) << r.output;
}
