// The drive configuration record: every position, the defaults, and the
// file read through the virtual PC.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "installer/config/drive_config.h"
#include "installer/program/program.h"
#include "program_fixture.h"

namespace {

using installer::DriveConfig;
using installer::ParseDriveConfig;

// The settings as one line, so that a failing case shows them all at once.
std::string shown(const DriveConfig& c)
{
    // The braces build a string from the three drive letters. Numbers print in decimal, so a
    // colour digit E shows as 14.
    return std::string {c.program_drive, c.data_drive, c.third_drive} + " " + c.language + " colours " +
           std::to_string(c.screen_back) + "," + std::to_string(c.screen_fore) + "," + std::to_string(c.normal_back) +
           "," + std::to_string(c.normal_fore) + "," + std::to_string(c.shadow_attr) + " f21 " +
           std::to_string(c.field21) + " option " + std::to_string(c.driver_option) + " blanker " +
           std::to_string(c.blanker_minutes) + " snow " + std::to_string(c.no_snow_check) + " explode " +
           std::to_string(c.explode_boxes) + " mouse " + std::to_string(c.mouse_sensitivity) + "," +
           std::to_string(c.mouse_mode);
}

TEST(DriveConfig, EveryPositionOfTheRecordAndTheDefaults)
{
    struct Case {
        const char* what;
        // An empty optional stands for a line that is absent; with both empty there is no file.
        std::optional<std::string> line1, line2;
        const char* expected;
    };
    const std::optional<std::string> none;
    // Counted from 0, the drives stand at 0 to 2, the colours at 4 to 8, field21 at 9, the driver
    // option at 11, the blanker minutes at 12 and 13, and snow, explode and the mouse pair at 15
    // to 18. Colours and option are hexadecimal, but A at 16 gives explode 0. Up to 15 characters
    // the settings keep their defaults; beyond that a missing position gives 0, so explode is 1 at
    // 15 characters and 0 at 16.
    const Case cases[] = {
        {"no file", none, none, "EEE EN colours 0,7,7,0,0 f21 2 option 0 blanker 0 snow 1 explode 1 mouse 0,0"},
        {"exactly 15 characters: drives only", "DFGC1E3F4593000", "DE",
         "DFG DE colours 0,7,7,0,0 f21 2 option 0 blanker 0 snow 1 explode 1 mouse 0,0"},
        {"a short record", "D", none, "DEE EN colours 0,7,7,0,0 f21 2 option 0 blanker 0 snow 1 explode 1 mouse 0,0"},
        {"the record an installation writes", "CDCC077002000000000", "EN",
         "CDC EN colours 0,7,7,0,0 f21 2 option 0 blanker 0 snow 0 explode 0 mouse 0,0"},
        {"16 characters: the last ones past the end give 0", "CDCC1E3F8410A 12", none,
         "CDC EN colours 1,14,3,15,8 f21 4 option 0 blanker 0 snow 2 explode 0 mouse 0,0"},
        {"every setting, digits in either case", "CDCCaBcDe3F917x5678", "FRANCAIS",
         "CDC FR colours 10,11,12,13,14 f21 3 option 9 blanker 17 snow 5 explode 6 mouse 7,8"},
        {"a blanker delay of 45 counts as 30", "CDCC0770020045x1111", none,
         "CDC EN colours 0,7,7,0,0 f21 2 option 0 blanker 30 snow 1 explode 1 mouse 1,1"},
        {"bad digits give 0", "CDCCZ7G?QX?Q4Xx?ABC", none,
         "CDC EN colours 0,7,0,0,0 f21 0 option 0 blanker 0 snow 0 explode 0 mouse 0,0"},
        {"a line 2 of one character", "CDC", "D", "CDC D colours 0,7,7,0,0 f21 2 option 0 blanker 0 snow 1 explode 1 mouse 0,0"},
    };
    // The 'E' fills each drive letter the record lacks: "D" becomes DEE.
    for (const Case& c : cases)
        EXPECT_EQ(shown(ParseDriveConfig(c.line1, c.line2, 'E')), c.expected) << c.what;
}

TEST(DriveConfig, TheFileIsReadFromTheCurrentDirectory)
{
    // ReadDriveConfig is handed no machine, so the fixture has to exist before the first call.
    test_installer::ProgramFixture machine {test_installer::ProgramFixture::bare()};
    // No DRIVE.CFG has been put yet, so these two are defaults.
    EXPECT_EQ(installer::ReadDriveConfig().language, "EN");
    EXPECT_EQ(installer::ReadDriveConfig().program_drive, 'C');

    // At 19 characters every setting counts: A at position 11 gives option 10, and 05 at 12 gives
    // 5 minutes.
    machine.put("DRIVE.CFG", "DEFC1E3F821A0512345\r\nDE\r\n");
    DriveConfig with_language = installer::ReadDriveConfig();
    EXPECT_EQ(shown(with_language), "DEF DE colours 1,14,3,15,8 f21 2 option 10 blanker 5 snow 2 explode 3 mouse 4,5");

    // Without a second line the language returns to EN; the DE read before does not linger.
    machine.put("DRIVE.CFG", "DEF\r\n");
    EXPECT_EQ(installer::ReadDriveConfig().language, "EN");
    // The line reader let go of the file.
    EXPECT_EQ(machine.dos().remove("DRIVE.CFG"), pc::Error::none);
}

} // namespace
