// The configuration check, step by step in the order the machine needs
// them: the driver first (nothing else is done without it), then the drive
// configuration, colours, driver values, mouse, date, display, and the
// common data block.
#include "installer/config/check_config.h"

#include "installer/config/drive_config.h"
#include "installer/driver_link/driver_calls.h"
#include "installer/program/exit_program.h"
#include "installer/program/fatal_stop.h"
#include "installer/program/program.h"
#include "installer/screen/date_text.h"
#include "installer/screen/screen_writer.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Carries the drive configuration into the shared ScreenSettings, and from there to the console,
// the resident driver and the common data block. The display type comes from interrupts, not from
// the file; decide_video writes it into the same settings, so the toolbox and the driver get their
// video values only after it has run.
constexpr std::uint32_t kNoDriverTicks = 36;
constexpr std::uint8_t kMonoMode = 7;

[[noreturn]] void stop_without_driver(pc::Pc& pc)
{
    toolbox().beep();
    const std::string text = GetMessage(msg::kNoDriver);
    pc.console_write(text + "\r\n");
    // 36 ticks, about two seconds, leave the text readable before the program ends.
    pc.wait_ticks(kNoDriverTicks);
    ExitProgram(kFatalExitCode, text);
}

// Takes the registers by value and returns them as the interrupt left them, so a caller can build
// a call and read its result in one expression.
pc::Regs call(pc::Pc& pc, std::uint8_t n, pc::Regs r)
{
    pc.intr(n, r);
    return r;
}

// Copies the drive, colour, screen and mouse settings only; the language, field21, blanker minutes
// and driver option are taken from the configuration later in CheckConfig.
void apply(const DriveConfig& config, ScreenSettings& screen)
{
    screen.ProgramDrive = config.program_drive;
    screen.DataDrive = config.data_drive;
    screen.ScreenBack = config.screen_back;
    screen.ScreenFore = config.screen_fore;
    screen.NormalBack = config.normal_back;
    screen.NormalFore = config.normal_fore;
    screen.ShadowAttr = config.shadow_attr;
    screen.NoSnowCheck = config.no_snow_check;
    screen.ExplodeBoxes = config.explode_boxes;
    screen.MouseSensitivity = config.mouse_sensitivity;
    screen.MouseMode = config.mouse_mode;
}

// Reads the drives and colours from the shared settings, so apply must run first; only the option
// digit comes straight from the configuration.
void tell_driver_settings(pc::Pc& pc, const DriveConfig& config, const ScreenSettings& screen)
{
    TellDriverColours(screen);
    DriverSet(pc, DriverFunction::data_drive, static_cast<std::uint8_t>(screen.DataDrive));
    DriverSet(pc, DriverFunction::program_drive, static_cast<std::uint8_t>(screen.ProgramDrive));
    DriverSet(pc, DriverFunction::option, static_cast<std::uint8_t>(screen.ProgramDrive),
              static_cast<std::uint8_t>(config.driver_option));
}

// Pixel coordinates of the mouse driver: 8 by 8 per character cell.
constexpr std::uint16_t cell_pixel(int cell) { return static_cast<std::uint16_t>((cell - 1) * 8); }

void set_up_mouse(pc::Pc& pc, ScreenSettings& screen)
{
    // Function 0 resets the mouse driver and returns FFFFh in AX when there is one, with the
    // button count in BX. Any other answer counts as no buttons, and the calls below are skipped.
    const pc::Regs reset = call(pc, 0x33, pc::Regs {.ax = 0x0000});
    screen.MouseButtons = reset.ax == 0xFFFF ? reset.bx : 0;
    if (screen.MouseButtons == 0)
        return;
    call(pc, 0x33, pc::Regs {.ax = 0x0002});
    call(pc, 0x33, pc::Regs {.ax = 0x0007, .cx = cell_pixel(1), .dx = cell_pixel(80)});
    call(pc, 0x33, pc::Regs {.ax = 0x0008, .cx = cell_pixel(1), .dx = cell_pixel(25)});
    call(pc, 0x33, pc::Regs {.ax = 0x0004, .cx = static_cast<std::uint16_t>(cell_pixel(40) + 3),
                         .dx = static_cast<std::uint16_t>(cell_pixel(12) + 3)});
}

// BIOS function 0Fh returns the current video mode in AL.
bool monochrome_display(pc::Pc& pc) { return call(pc, 0x10, pc::Regs {.ax = 0x0F00}).al() == kMonoMode; }

// The display decision: VideoType, VideoSegment and VideoOffset for this
// machine. Gives the multitasker's version, 0 when there is none.
std::uint16_t decide_video(pc::Pc& pc, ScreenSettings& screen)
{
    // Monochrome is the starting assumption; the tests below replace it.
    screen.VideoSegment = pc::kMonoVideoSegment;
    screen.VideoOffset = 0;
    screen.VideoType = VideoKind::mono;
    // Asks for TopView's version. BX goes in as 0, so it still reads as no multitasker when
    // nothing answers the call.
    const std::uint16_t version = call(pc, 0x15, pc::Regs {.ax = 0x1022, .bx = 0}).bx;
    if (version == 0) {
        if (!monochrome_display(pc)) {
            screen.VideoType = VideoKind::cga;
            screen.VideoSegment = pc::kColourVideoSegment;
        }
        return 0;
    }
    screen.VideoType = VideoKind::tview;
    // DESQview's presence test goes through the DOS call that sets the date: CX and DX spell
    // "DESQ", which is no valid date, so DOS alone answers FFh in AL. Another answer means
    // DESQview.
    if (call(pc, 0x21, pc::Regs {.ax = 0x2B01, .cx = 0x4445, .dx = 0x5351}).al() != 0xFF)
        screen.VideoType = VideoKind::desq;
    if (!monochrome_display(pc))
        screen.VideoSegment = pc::kColourVideoSegment;
    // ES:DI goes in as the real screen address and comes back as the multitasker's shadow buffer,
    // so the segment must be settled before this call. If nothing answers, the address stays as it
    // was.
    const pc::Regs shadow = call(pc, 0x10, pc::Regs {.ax = 0xFE00, .di = screen.VideoOffset, .es = screen.VideoSegment});
    screen.VideoSegment = shadow.es;
    screen.VideoOffset = shadow.di;
    return version;
}

} // namespace

bool MonochromeDisplay() { return monochrome_display(current_program().pc()); }

void TellDriverColours(const ScreenSettings& screen)
{
    pc::Pc& pc = current_program().pc();
    // The background goes in the high byte and the foreground in the low one: 0 and 7 give 0007h,
    // 7 and 0 give 0700h.
    auto pair = [](int high, int low) { return static_cast<std::uint16_t>(high * 256 + low); };
    DriverSet(pc, DriverFunction::screen_colours, pair(screen.ScreenBack, screen.ScreenFore));
    DriverSet(pc, DriverFunction::normal_colours, pair(screen.NormalBack, screen.NormalFore));
    DriverSet(pc, DriverFunction::shadow, static_cast<std::uint16_t>(screen.ShadowAttr));
}

void CheckConfig(int mode)
{
    if (mode != 0)
        return;
    Program& program = current_program();
    pc::Pc& pc = program.pc();
    if (!DriverLoaded(pc))
        stop_without_driver(pc);

    ScreenSettings& screen = program.screen();
    const DriveConfig config = ReadDriveConfig();
    apply(config, screen);

    pc.console().color(screen.ScreenFore, screen.ScreenBack, screen.ScreenBack);
    tell_driver_settings(pc, config, screen);
    set_up_mouse(pc, screen);
    const std::string date = DateText().value_or(std::string {});

    const std::uint16_t multitasker = decide_video(pc, screen);
    // Only a cga display with NoSnowCheck at 1 gives the toolbox -1; monochrome and multitasker
    // displays pass their real segment whatever that setting is.
    const bool plain_cga = screen.VideoType == VideoKind::cga && screen.NoSnowCheck == 1;
    toolbox().set_line_segment(plain_cga ? -1 : screen.VideoSegment);

    DriverSet(pc, DriverFunction::video_segment, screen.VideoSegment);
    DriverSet(pc, DriverFunction::video_offset, screen.VideoOffset);
    // Bit 0 stands for a multitasker and bit 8 for NoSnowCheck at 0: both together give 257, and
    // no multitasker with NoSnowCheck at 1 gives 0.
    DriverSet(pc, DriverFunction::video_flags,
              static_cast<std::uint16_t>((multitasker != 0 ? 1 : 0) + (screen.NoSnowCheck == 0 ? 256 : 0)));
    PrintAt("", 1, 1, kReloadVideo);

    CommonData& common = program.common();
    common.put_text(field::kLanguageCode, config.language);
    common.put_text(field::kDate, date);
    common.put_number(field::kCleared19, 0);
    common.put_number(field::kSelectionStyle, static_cast<std::int16_t>(config.field21));
    common.put_number(field::kLineMonitor, 0);
    common.put_number(field::kMultitasker, static_cast<std::int16_t>(multitasker));
    common.put_number(field::kBlanker, static_cast<std::int16_t>(config.blanker_minutes));
    common.put_number(field::kDriverOption, static_cast<std::int16_t>(config.driver_option));
    common.put_number(field::kAbort, 0);
    common.put_number(field::kCleared51, 0);
}

} // namespace installer
