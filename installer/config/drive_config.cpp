// Reading the drive configuration record, position by position.
#include "installer/config/drive_config.h"

#include <algorithm>
#include <string_view>

#include "installer/program/program.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr const char* kFileName = "drive.cfg";
constexpr std::size_t kLineLimit = 400;
// Positions from 5 on count only in a line 1 longer than this.
constexpr std::size_t kShortLine = 15;
constexpr int kMaxBlankerMinutes = 30;

// The character at `position` (from 1), or NUL past the end.
char at(std::string_view line, std::size_t position)
{
    return position <= line.size() ? line[position - 1] : '\0';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

int decimal_digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Positions 13 and 14: the screen-blanker delay in minutes, at most 30. A
// pair that is not two digits is unreadable and gives 0.
int blanker_minutes(std::string_view line)
{
    const char tens = at(line, 13), ones = at(line, 14);
    const bool digits = tens >= '0' && tens <= '9' && ones >= '0' && ones <= '9';
    return digits ? std::min((tens - '0') * 10 + (ones - '0'), kMaxBlankerMinutes) : 0;
}

char drive_letter(std::string_view line, std::size_t position, char current_drive)
{
    return position <= line.size() ? line[position - 1] : current_drive;
}

} // namespace

DriveConfig ParseDriveConfig(const std::optional<std::string>& line1, const std::optional<std::string>& line2,
                             char current_drive)
{
    DriveConfig config;
    config.program_drive = config.data_drive = config.third_drive = current_drive;
    if (!line1)
        return config;

    const std::string_view line = std::string_view(*line1).substr(0, kLineLimit);
    config.program_drive = drive_letter(line, 1, current_drive);
    config.data_drive = drive_letter(line, 2, current_drive);
    config.third_drive = drive_letter(line, 3, current_drive);
    if (line2)
        config.language = line2->substr(0, 2);

    if (line.size() <= kShortLine)
        return config;
    config.screen_back = hex_digit(at(line, 5));
    config.screen_fore = hex_digit(at(line, 6));
    config.normal_back = hex_digit(at(line, 7));
    config.normal_fore = hex_digit(at(line, 8));
    config.shadow_attr = hex_digit(at(line, 9));
    config.field21 = decimal_digit(at(line, 10));
    config.driver_option = hex_digit(at(line, 12));
    config.blanker_minutes = blanker_minutes(line);
    config.no_snow_check = decimal_digit(at(line, 16));
    config.explode_boxes = decimal_digit(at(line, 17));
    config.mouse_sensitivity = decimal_digit(at(line, 18));
    config.mouse_mode = decimal_digit(at(line, 19));
    return config;
}

DriveConfig ReadDriveConfig()
{
    pc::Toolbox& box = toolbox();
    const char current = box.current_drive();
    if (CountFiles(kFileName) != 1 || box.open_lines(kFileName) != 0)
        return ParseDriveConfig(std::nullopt, std::nullopt, current);
    // A file that holds no line at all still counts as a configuration
    // with an empty line 1.
    const std::string line1 = box.next_line().value_or(std::string {});
    const std::optional<std::string> line2 = box.next_line();
    box.close_lines();
    return ParseDriveConfig(line1, line2, current);
}

} // namespace installer
