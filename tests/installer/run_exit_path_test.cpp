// The exit path after a finished run: the start command in the keyboard
// buffer, whole or not at all, never past the buffer's fifteen keys, and
// the success flag removed; and the pieces of the run that work on text:
// the placeholder, the unpack target's directory, the drive configuration
// and attribute bytes, and the attribute file read back by the line
// reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/run/install_run.h"
#include "installer/run/install_state.h"
#include "installer/run/run_steps.h"
#include "pc/machine/errors.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

// The characters waiting in the keyboard buffer.
std::string waiting_keys(pc::Pc& pc)
{
    std::string text;
    for (const std::uint16_t code : pc.keyboard().pending())
        text += static_cast<char>(code & 0xFF);
    return text;
}

// Goes through the exit path; the exit code the program ends with.
int exit_path_code()
{
    try {
        installer::ExitPath();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

TEST(RunExitPath, TheStartCommandGoesInWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        std::string program;
        std::string typed_ahead;
        std::string keys;
    } cases[] = {
        {"the sample set's program", "K7MAIL", "", "C:\r\\K7MAIL\r"},
        {"ten characters fill the buffer", "ABCDEFGHIJ", "", "C:\r\\ABCDEFGHIJ\r"},
        {"eleven leave the drive change alone", "ABCDEFGHIJK", "", "C:\r"},
        {"keys typed ahead leave room for the drive change only", "K7MAIL", "dir /w\r", "dir /w\rC:\r"},
        {"a full buffer takes nothing", "K7MAIL", "abcdefghijklmn", "abcdefghijklmn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_installer::ProgramFixture m;
        m.put("K7SETUP.DAT", "setup");
        installer::InstallState& state = installer::install_state();
        state.source_drive = 'C';
        state.program_drive = 'C';
        state.texts.setup_file = ":\\K7SETUP.DAT";
        state.texts.start_program = c.program;
        for (const char ch : c.typed_ahead)
            m.pc.keyboard().store(pc::key_of_char(static_cast<std::uint8_t>(ch)).code);
        EXPECT_EQ(exit_path_code(), 0);
        EXPECT_EQ(waiting_keys(m.pc), c.keys);
        EXPECT_LE(m.pc.keyboard().count(), pc::kTypeAheadKeys);
    }
}

// The flag on the program drive goes once the run has finished.
TEST(RunExitPath, AFinishedRunRemovesTheSuccessFlag)
{
    test_installer::ProgramFixture m;
    m.put("K7SETUP.DAT", "setup");
    m.put("K7INST.FLG", "");
    installer::InstallState& state = installer::install_state();
    state.source_drive = 'C';
    state.program_drive = 'C';
    state.texts.setup_file = ":\\K7SETUP.DAT";
    state.texts.success_flag = ":\\K7INST.FLG";
    state.texts.start_program = "K7MAIL";
    EXPECT_EQ(exit_path_code(), 0);
    EXPECT_FALSE(m.has("K7INST.FLG"));
}

TEST(RunText, PlaceholderTargetsAndParents)
{
    test_installer::ProgramFixture m;
    EXPECT_EQ(installer::ReplacePlaceholder(":\\%dir\\MAN", "%DIR", "MAIL"), ":\\MAIL\\MAN");
    EXPECT_EQ(installer::ReplacePlaceholder(":\\%DIR\\%DIR", "%DIR", "MAIL"), ":\\MAIL\\%DIR");
    EXPECT_EQ(installer::ReplacePlaceholder(":\\K7MAIL", "%DIR", "MAIL"), ":\\K7MAIL");
    EXPECT_EQ(installer::TargetDirectory("C:\\MAIL\\MAN.K7A"), "C:\\MAIL\\MAN");
    EXPECT_EQ(installer::TargetDirectory("C:\\MAIL.D\\MAN"), "C:\\MAIL.D\\MAN");
    EXPECT_EQ(installer::ParentDirectory("C:\\MAILTOOL.PRT"), "C:\\");
    EXPECT_EQ(installer::ParentDirectory("C:\\MAIL\\MAN"), "C:\\MAIL");
}

TEST(RunFiles, DriveConfigurationAndAttributesFollowTheDisplay)
{
    test_installer::ProgramFixture m;
    installer::InstallState& state = installer::install_state();
    state.program_drive = 'E';
    state.data_drive = 'D';
    state.colour_digits = "07700";
    installer::ScreenSettings& screen = installer::screen_settings();
    screen.ScreenBack = 0;
    screen.ScreenFore = 7;
    screen.NormalBack = 7;
    screen.NormalFore = 0;
    installer::RunTexts texts;
    texts.language = "EN";
    state.display_type = installer::VideoKind::mono;
    EXPECT_EQ(installer::DriveConfigText(texts), "EDEN077002000000000\r\nEN\r\n");
    // The underline attributes of a monochrome display.
    EXPECT_EQ(installer::AttributeText(), std::string("\x07\x0F\x01\x09\x87\x8F\x81\x89"
                                                      "\x70\x78\x70\x78\xF0\xF8\xF0\xF8\r\n"));
    state.display_type = installer::VideoKind::cga;
    EXPECT_EQ(installer::DriveConfigText(texts).substr(0, 4), "EDEC");
    EXPECT_EQ(installer::AttributeText().substr(2, 2), "\x70\x78");
}

// Colours whose attributes would be a line end (0Ah, 0Dh) or the end of
// the text (1Ah) for the line reader: the file still reads back as one
// line of sixteen bytes, with the nearest colours in their place.
TEST(RunFiles, TheAttributeFileReadsBackWhole)
{
    test_installer::ProgramFixture m;
    installer::InstallState& state = installer::install_state();
    state.display_type = installer::VideoKind::cga;
    installer::ScreenSettings& screen = installer::screen_settings();
    const struct {
        int screen_back, screen_fore, normal_back, normal_fore;
        std::string first_bytes;
    } cases[] = {
        {0, 10, 0, 2, "\x0B\x0B\x02\x0B"},
        {0, 13, 0, 5, "\x0C\x0C\x05\x0C"},
        {1, 10, 1, 2, "\x1B\x1B\x12\x1B"},
    };
    for (const auto& c : cases) {
        screen.ScreenBack = c.screen_back;
        screen.ScreenFore = c.screen_fore;
        screen.NormalBack = c.normal_back;
        screen.NormalFore = c.normal_fore;
        m.put("K7ATTR.DAT", installer::AttributeText());
        pc::Toolbox& box = installer::toolbox();
        ASSERT_EQ(box.open_lines("C:\\K7ATTR.DAT"), 0);
        const std::optional<std::string> line = box.next_line();
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->size(), 16u);
        EXPECT_EQ(line->substr(0, 4), c.first_bytes);
        EXPECT_FALSE(box.next_line().has_value());
        box.close_lines();
    }
}

} // namespace
