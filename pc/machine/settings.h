// The settings of a run of the virtual PC, read from the environment.
//
//   INSTALLER_DRIVES      drive map, "A=dir1|dir2;C=dir;D=dir"; only A: and B:
//                         take a list of disk folders (the first inserted)
//   INSTALLER_START       the program's own DOS path, "A:\INSTALL.EXE"
//   INSTALLER_SCRIPT      key script; when set the scripted front end runs
//   INSTALLER_TRANSCRIPT  file that receives the transcript of the run
//   INSTALLER_ESC_DELAY   milliseconds that tell a lone Esc from an Alt key
//   INSTALLER_TIME_LIMIT  seconds a scripted run may last
//   INSTALLER_SIM_*       the simulated machine (DOS version, display,
//                         multitasker, mouse, expanded memory, clock,
//                         country, free space, write-protected drives)
//
// docs/virtual-pc.md lists every variable and its values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc {

struct DriveSpec {
    char letter = 'C';
    // A hard drive has one folder; a diskette drive (A:, B:) a list of disk
    // folders, possibly empty, of which the first is inserted at start.
    std::vector<std::filesystem::path> folders;
};

enum class Display { colour, cga, mono, ega_mono };
enum class MultitaskerKind { none, topview, desqview };

struct Ems {
    bool present = false;
    std::uint8_t version = 0x40;   // BCD, major in the high nibble
    std::uint16_t total_pages = 0;
    std::uint16_t free_pages = 0;
    std::uint8_t status = 0;       // what the status request answers (0 = working)
};

struct Country {
    std::uint16_t date_format = 0; // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char date_separator = '-';
    char time_separator = ':';
    bool clock_24h = false;
};

struct Config {
    std::vector<DriveSpec> drives;
    std::string start = "C:\\PROGRAM.EXE";
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> transcript;
    int esc_delay_ms = 100;
    int time_limit_s = 120;

    std::uint8_t dos_major = 5, dos_minor = 0;
    Display display = Display::colour;
    MultitaskerKind multitasker = MultitaskerKind::none;
    std::uint16_t multitasker_version = 0x0200; // high byte major, low byte minor
    int mouse_buttons = 0;
    Ems ems;
    std::optional<std::int64_t> clock_start; // civil seconds (see clock.h); host time when unset
    double speed = 1.0;                      // how much faster than real time the clock runs
    Country country;
    std::map<char, std::uint64_t> free_space; // reported free bytes per drive letter (before rounding to clusters)
    std::set<char> read_only;                 // write-protected drive letters
};

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the settings through `getenv` (the process environment by
// default). `program` names the default start path ("C:\NAME.EXE") and the
// default drive map is C: on the host's current directory. Throws
// SettingsError with a message that names the setting at fault.
Config read_settings(const std::string& program,
                     const std::function<const char*(const char*)>& getenv);
Config read_settings(const std::string& program);

// Pieces of the parser that tests reach directly.
std::vector<DriveSpec> parse_drive_map(const std::string& text);
// The names of the variables read, in the order they are read.
std::vector<std::string> setting_names();

} // namespace pc
