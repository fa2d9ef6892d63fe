// The drive configuration that an earlier installation left in "drive.cfg":
// line 1 holds one setting per character position, line 2 the language code
// of the message file. Without the file, or with a line 1 of 15 characters
// or fewer, the settings from position 5 on keep their defaults.
#pragma once

#include <optional>
#include <string>

namespace installer {

struct DriveConfig {
    char program_drive = 'C';
    char data_drive = 'C';
    char third_drive = 'C'; // read, not used further
    std::string language = "EN";
    int screen_back = 0;
    int screen_fore = 7;
    int normal_back = 7;
    int normal_fore = 0;
    int shadow_attr = 0;
    int field21 = 2;        // the value of position 10, for common data field 21
    int driver_option = 0;  // the option digit of driver function F1h
    int blanker_minutes = 0; // 0 turns the screen blanker off; at most 30
    int no_snow_check = 1;
    int explode_boxes = 1;
    int mouse_sensitivity = 0;
    int mouse_mode = 0;
};

// The settings of a drive configuration whose line 1 is `line1` (nothing:
// no file) and whose line 2 is `line2` (nothing: no second line), on a
// machine whose current drive is `current_drive`. A drive letter past the
// end of line 1 is the current drive.
DriveConfig ParseDriveConfig(const std::optional<std::string>& line1, const std::optional<std::string>& line2,
                             char current_drive);

// Reads "drive.cfg" in the current directory with the toolbox's line reader
// (exactly one such file must exist) and parses it.
DriveConfig ReadDriveConfig();

} // namespace installer
