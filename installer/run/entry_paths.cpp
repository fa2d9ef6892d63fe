// The check of the lists' paths, name by name as DOS reads them.
#include "installer/run/entry_paths.h"

#include "pc/dos/dos_names.h"

namespace installer {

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
            if (part.empty() || !pc::cut_to_83(part).ok())
                return false;
            ++depth;
        }
        if (cut == std::string_view::npos)
            return true;
        rest.remove_prefix(cut + 1);
    }
}

} // namespace installer
