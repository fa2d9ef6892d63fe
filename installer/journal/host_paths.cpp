// DOS paths of the run resolved against the drive map, name by name.
#include "installer/journal/host_paths.h"

#include <system_error>

#include "pc/dos/dos_names.h"
#include "pc/dos/drives.h"

namespace installer {

// Walks a full DOS path part by part, keeping the host path reached so far, and asks each existing
// directory for the entry that answers to the part's 8.3 name. Below a missing name the parts are
// only converted, so a path to a file not yet there gets its place too. SamePlace resolves both of
// its paths this way and compares the results, while DriveFolders reads the drive map alone.
std::optional<HostPlace> HostPlaceOf(pc::Drives& drives, std::string_view path)
{
    if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        return std::nullopt;
    pc::Drive* drive = drives.find(path[0]);
    if (!drive || !drive->ready())
        return std::nullopt;
    HostPlace place;
    place.drive = drive->letter;
    place.root = drive->host_root();

    // Below an existing directory the host's own names are taken; once a
    // name is missing, the rest are those DOS would create.
    std::vector<std::filesystem::path> hosts {place.root};
    bool existing = true;
    std::string_view rest = path.substr(3);
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view {} : rest.substr(cut + 1);
        if (part.empty() && cut != std::string_view::npos)
            return std::nullopt; // two separators in a row
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (place.names.empty())
                return std::nullopt;
            // `hosts` starts with the root and `names` starts empty, so both must shrink together
            // for hosts.back() to stay the folder of the next lookup.
            place.names.pop_back();
            hosts.pop_back();
            std::error_code error;
            // Must be asked again: in C:\NEW\..\MAIL a missing NEW cleared the flag, but MAIL is
            // looked up in the root, which exists.
            existing = std::filesystem::is_directory(hosts.back(), error);
            continue;
        }
        const pc::Result<std::string> dos = pc::cut_to_83(part);
        if (!dos.ok())
            return std::nullopt;
        std::optional<pc::HostEntry> found;
        if (existing)
            found = pc::lookup_dos_name(hosts.back(), place.root, dos.value);
        const std::string name = found ? found->host.filename().string() : pc::host_name_of_dos(dos.value);
        existing = found && found->directory;
        place.names.push_back(name);
        hosts.push_back(hosts.back() / name);
    }
    return place;
}

std::vector<std::filesystem::path> DriveFolders(const pc::Drives& drives)
{
    std::vector<std::filesystem::path> folders;
    for (const pc::Drive& d : drives.all()) {
        if (d.diskette)
            folders.insert(folders.end(), d.disks.begin(), d.disks.end());
        else
            folders.push_back(d.root);
    }
    return folders;
}

bool SamePlace(pc::Drives& drives, std::string_view a, std::string_view b)
{
    const std::optional<HostPlace> first = HostPlaceOf(drives, a);
    const std::optional<HostPlace> second = HostPlaceOf(drives, b);
    if (!first || !second || first->names != second->names)
        return false;
    std::error_code error;
    // The names already match here, so only the roots can differ; if they cannot be compared,
    // equivalent() gives false and the places count as different.
    return first->root == second->root || std::filesystem::equivalent(first->root, second->root, error);
}

} // namespace installer
