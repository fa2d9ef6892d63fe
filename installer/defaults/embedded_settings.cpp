// The embedded defaults: finding the shipped diskettes, making the hard
// drives' folders, and the settings a run without its own is given.
#include "installer/defaults/embedded_settings.h"

#include <filesystem>
#include <system_error>

#include "support/data_files.h"

namespace installer {

namespace {

namespace fs = std::filesystem;

// Supplies settings for a run that has no INSTALLER_DRIVES. The constructor calls embed, which
// finds the diskette folders, makes those for C: and D: and fills defaults_; get looks there first
// and then asks the environment. A step that fails leaves its reason in problem_ and defaults_
// empty.
constexpr const char* kDisks[] = {"disk1", "disk2", "disk3"};

// A place as a person would write it: without "..", links resolved.
std::string tidy(const std::string& place)
{
    // weakly_canonical accepts a path whose last parts do not exist yet, as the data folder may
    // not; if it fails, the path is tidied as text alone.
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(place, ec);
    std::string text = ec ? fs::path(place).lexically_normal().string() : p.string();
    // The size test keeps a lone "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// A folder that the drive map can name: its separators and the blanks it
// trims would change what it says.
bool fits_drive_map(const std::string& folder)
{
    return folder.find_first_of(";|=") == std::string::npos && !folder.empty() && folder.front() != ' ' &&
           folder.back() != ' ';
}

} // namespace

std::optional<std::string> FindDiskSet(const std::vector<std::string>& places)
{
    // The first complete place wins; one with disk1 and disk2 but no disk3 is passed over.
    for (const std::string& place : places) {
        bool all = true;
        for (const char* disk : kDisks) {
            std::error_code ec;
            all = all && fs::is_directory(fs::path(place) / disk, ec);
        }
        if (all)
            return tidy(place);
    }
    return std::nullopt;
}

EmbeddedPlaces FindEmbeddedPlaces(const std::string& program_dir)
{
    EmbeddedPlaces places;
    for (const std::string& place : support::disk_set_dirs(program_dir))
        places.searched.push_back(tidy(place));
    places.disk_set = FindDiskSet(places.searched);
    const std::string data = support::user_data_dir();
    // An empty name is passed on as it is, because embed tests for it.
    places.data_dir = data.empty() ? data : tidy(data);
    return places;
}

EmbeddedSettings::EmbeddedSettings(const std::string& program_dir, Getenv getenv) : getenv_(std::move(getenv))
{
    // The test is for a null pointer, so a variable set to an empty text still counts as the run's
    // own.
    if (!getenv_("INSTALLER_DRIVES"))
        embed(program_dir);
}

void EmbeddedSettings::embed(const std::string& program_dir)
{
    const EmbeddedPlaces places = FindEmbeddedPlaces(program_dir);
    if (!places.disk_set) {
        problem_ = "the installation diskettes cannot be found; looked for disk1, disk2 and disk3 in:";
        for (const std::string& place : places.searched)
            problem_ += "\n  " + place;
        return;
    }
    if (places.data_dir.empty()) {
        problem_ = "there is no folder for the drives C: and D:, as neither XDG_DATA_HOME nor HOME is set";
        return;
    }
    const std::string c = places.data_dir + "/c", d = places.data_dir + "/d";
    // All names are checked before a folder is made, so a refused one leaves the disk unchanged.
    for (const std::string& folder : {*places.disk_set, c, d}) {
        if (!fits_drive_map(folder)) {
            problem_ = "the folder " + folder + " holds a character a drive map cannot take (; | =) or blanks at its ends";
            return;
        }
    }
    for (const std::string& folder : {c, d}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The folder itself decides, and ec only adds the reason to the text.
        if (!fs::is_directory(folder)) {
            problem_ = "the folder " + folder + " cannot be made" + (ec ? ": " + ec.message() : std::string());
            return;
        }
    }
    const std::string& set = *places.disk_set;
    // Bars part the diskettes of one drive and semicolons the drives:
    // A=/s/disk1|/s/disk2|/s/disk3;C=/h/c;D=/h/d for a set in /s and data in /h.
    defaults_["INSTALLER_DRIVES"] =
        "A=" + set + "/disk1|" + set + "/disk2|" + set + "/disk3;C=" + c + ";D=" + d;
    if (!getenv_("INSTALLER_START"))
        defaults_["INSTALLER_START"] = "A:\\INSTALL.EXE";
    // The shipped diskettes never change: A: is write-protected.
    const char* read_only = getenv_("INSTALLER_SIM_READONLY");
    // The run's own list is extended, not replaced: "C" becomes "C,A".
    defaults_["INSTALLER_SIM_READONLY"] = read_only ? std::string(read_only) + ",A" : std::string("A");
    disk_set_ = set;
    c_ = c;
    d_ = d;
}

const char* EmbeddedSettings::get(const char* name) const
{
    // The pointer returned here leads into defaults_, so it must not be used after this object is
    // gone.
    if (const auto it = defaults_.find(name); it != defaults_.end())
        return it->second.c_str();
    return getenv_(name);
}

} // namespace installer
