// The check of the lists' paths, name by name as DOS reads them.
#include "installer/run/entry_paths.h"

#include <algorithm>
#include <array>

#include "pc/dos/dos_names.h"

namespace installer {

namespace {

// The names under which DOS reaches a device in every directory.
constexpr std::array<std::string_view, 12> kDeviceNames {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// Whether the DOS name `name` (upper case, 8.3) is a device's.
bool names_device(std::string_view name)
{
    const std::string_view base = name.substr(0, name.find('.'));
    return std::find(kDeviceNames.begin(), kDeviceNames.end(), base) != kDeviceNames.end();
}

} // namespace

bool PathStaysOnDrive(std::string_view entry)
{
    if (entry.size() < 3 || entry[0] != ':' || (entry[1] != '\\' && entry[1] != '/'))
        return false;
    std::string_view rest = entry.substr(2);
    int depth = 0;
    for (;;) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, cut);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (part != ".") {
            const pc::Result<std::string> name = pc::cut_to_83(part);
            if (part.empty() || !name.ok() || names_device(name.value))
                return false;
            ++depth;
        }
        if (cut == std::string_view::npos)
            return true;
        rest.remove_prefix(cut + 1);
    }
}

} // namespace installer
