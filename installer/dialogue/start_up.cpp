// The start-up steps of the main module, in their order.
#include "installer/dialogue/start_up.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "installer/config/check_config.h"
#include "installer/dialogue/colour_line.h"
#include "installer/dialogue/dialogue.h"
#include "installer/driver_link/driver_calls.h"
#include "installer/helpers/file_helpers.h"
#include "installer/input/get_key.h"
#include "installer/program/program.h"
#include "installer/run/install_run.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/run/run_steps.h"
#include "installer/screen/boxes.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/screen_writer.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pc/toolbox.h"

namespace installer {

namespace {


void set_up_clock(const ScreenSettings& screen, const CommonData& common)
{
    pc::ClockSetup setup = header_clock(screen, common);
    setup.seconds = true;
    setup.width = kClockWidth;
    setup.attribute = colour_attribute(screen.ScreenFore, screen.ScreenBack);
    setup.no_snow = screen.NoSnowCheck != 0;
    pc::Toolbox& box = toolbox();
    box.clock_off();
    box.clock_setup(setup);
    box.clock_on();
}

void fetch_fixed_texts(InstallState::FixedTexts& t)
{
    t.check_file = GetMessage(msg::kDiskCheckFile);
    t.disk_prompt_1 = GetMessage(msg::kNextDiskPrompt);
    t.disk_prompt_2 = GetMessage(msg::kNextDiskDrive);
    t.disk_choices = GetMessage(msg::kNextDiskChoices);
    t.success_flag = GetMessage(msg::kSuccessFlag);
    t.wake_file = GetMessage(msg::kWakePattern);
    t.setup_file = GetMessage(msg::kSetupFile);
    t.start_program = GetMessage(msg::kStartProgram);
    t.tag_ending = GetMessage(msg::kDiskTagEnding);
    t.last_tag_ending = GetMessage(msg::kLastDiskTagEnding);
    t.acknowledge = GetMessage(msg::kAcknowledge);
    t.title = GetMessage(msg::kTitle);
    t.tag_beginning = GetMessage(msg::kDiskTagStart);
    t.setup_program = GetMessage(msg::kSetupProgram);
}

[[noreturn]] void abandon_with(messages::MessageId message)
{
    ErrorNotice(message, "");
    Abandon();
}

// Line 2 of the installation list, upper-cased; empty when it has none.
std::string read_colour_line(const std::string& list)
{
    pc::Toolbox& box = toolbox();
    std::string line;
    if (box.open_lines(list) == 0) {
        if (box.next_line())
            line = box.next_line().value_or(std::string {});
        box.close_lines();
    }
    UpperCase(line);
    return line;
}

// Takes the colours of the colour line for the display in use, or leaves
// through the exit path when the line has none that can be used.
void take_colours(InstallState& state, ScreenSettings& screen, const std::string& list)
{
    const std::string line = read_colour_line(list);
    if (line.find('M') == std::string::npos)
        abandon_with(msg::kNoColourLine);
    // The display decides the colour spec; under a multitasker VideoType
    // keeps its TVIEW or DESQ, which the screen writers and the time slice
    // go by.
    state.display_type = MonochromeDisplay() ? VideoKind::mono : VideoKind::cga;
    if (screen.VideoType == VideoKind::mono || screen.VideoType == VideoKind::cga)
        screen.VideoType = state.display_type;
    const std::optional<ColourSpec> spec = ParseColourSpec(line, state.display_type == VideoKind::mono ? 'M' : 'C');
    if (!spec)
        abandon_with(msg::kNoColourLine);
    screen.ScreenBack = (*spec)[0];
    screen.ScreenFore = (*spec)[1];
    screen.NormalBack = (*spec)[2];
    screen.NormalFore = (*spec)[3];
    screen.ShadowAttr = (*spec)[4];
    state.colour_digits = ColourDigits(*spec);
}

} // namespace

std::string ProgramPath()
{
    const pc::Memory& m = current_program().pc().memory();
    const std::uint16_t env = m.word(pc::FarPtr {pc::Dos::kPspSegment, 0x2C});
    // The strings end with an empty one; a word count and the path follow.
    constexpr std::uint16_t kLimit = 0x8000;
    std::uint16_t at = 0;
    while (at < kLimit && !(m.byte(pc::FarPtr {env, at}) == 0 && m.byte(pc::FarPtr {env, static_cast<std::uint16_t>(at + 1)}) == 0))
        ++at;
    if (at >= kLimit || m.word(pc::FarPtr {env, static_cast<std::uint16_t>(at + 2)}) == 0)
        return {};
    std::string path;
    for (std::uint16_t p = at + 4; p < kLimit; ++p) {
        const std::uint8_t c = m.byte(pc::FarPtr {env, p});
        if (c == 0)
            break;
        path.push_back(static_cast<char>(c));
    }
    return path;
}

void PrepareInstallation()
{
    Program& program = current_program();
    ScreenSettings& screen = program.screen();
    CommonData& common = program.common();
    pc::Console& console = program.pc().console();
    InstallState& state = install_state(program);

    // The block store is ready from the program's construction.
    console.cls();

    CheckConfig(0);

    common.put_number(field::kCleared50, 0);
    if (common.number(field::kMultitasker) == 0) {
        set_up_clock(screen, common);
        screen.ClockFlag = true;
    }
    SetBlanker(program.pc(), 0);
    common.put_number(field::kHour24, 0);
    common.put_number(field::kBlanker, 0);
    screen.ClockFlag = false;
    toolbox().clock_off();
    // The clock may have drawn itself once while it was on; that time would
    // stand still on the header line.
    PrintAt(std::string(kClockWidth, ' '), kClockRow, kClockColumn,
            colour_attribute(screen.ScreenFore, screen.ScreenBack));

    state.abort_flag = false;
    state.disk_counter = 0;
    state.more_disks = true;
    state.report_directory_errors = true;
    fetch_fixed_texts(state.texts);

    // Without the program's path (an old DOS) the current drive is the
    // source, which is where DOS started the program from.
    const std::string path = ProgramPath();
    state.source_drive = path.empty() ? toolbox().current_drive() : static_cast<char>(std::toupper(path[0]));
    const std::int64_t free = toolbox().free_space(state.source_drive);
    state.source_free = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        free, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));

    const std::string list = std::string(1, state.source_drive) + GetMessage(msg::kInstallationList);
    if (CountFiles(list) == 0)
        abandon_with(msg::kListMissing);
    DiskProtocol();
    take_colours(state, screen, list);

    console.color(screen.ScreenFore, screen.ScreenBack, screen.ScreenBack);
    TellDriverColours(screen);

    BoxPrint(kReleaseStorage, 0, 0, "", 0);
    ClearBox(kReleaseStorage);
    GetKey(KeyCall::initialise);

    console.cls();
    console.show_cursor(false);
    TitleBox();
    console.cursor_shape(5, 6);
    ShowInterruptedRuns(state.interrupted_runs);
}

void StartUp()
{
    PrepareInstallation();
    AskQuestions();
    RunInstallation();
}

} // namespace installer
