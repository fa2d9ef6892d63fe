// The installer's embedded defaults: what a run without settings of its
// own installs from and onto. Without INSTALLER_DRIVES, drive A: holds the
// installation diskettes that come with the program (the first place of
// support::disk_set_dirs that holds disk1 to disk3), write-protected so
// that nothing changes them, and C: and D: are the folders c and d of the
// user's data directory (made when missing); the run then starts from
// A:\INSTALL.EXE. Every setting the environment gives replaces its part:
// INSTALLER_DRIVES the whole drive map (and with it these defaults),
// INSTALLER_START the start path; INSTALLER_SIM_READONLY is kept, with A:
// added while A: holds the shipped diskettes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// The first of `places` that holds the folders disk1, disk2 and disk3,
// without a trailing slash.
std::optional<std::string> FindDiskSet(const std::vector<std::string>& places);

// Where the embedded drives are, found but not made: the diskettes (none
// when no place holds them, `searched` naming the places looked in) and
// the folder of the hard drives' folders (empty without one).
struct EmbeddedPlaces {
    std::optional<std::string> disk_set;
    std::vector<std::string> searched;
    std::string data_dir;
};
EmbeddedPlaces FindEmbeddedPlaces(const std::string& program_dir);

class EmbeddedSettings {
public:
    using Getenv = std::function<const char*(const char*)>;

    // Reads the environment through `getenv`; the diskettes are searched
    // from `program_dir`, the program's own folder.
    EmbeddedSettings(const std::string& program_dir, Getenv getenv);

    // A setting as the run reads it: the default where there is one, else
    // the environment's value, else null.
    const char* get(const char* name) const;

    // Whether the drives are the embedded ones.
    bool embedded() const { return !c_.empty(); }
    // Why the embedded drives cannot be had (no diskettes found, no data
    // directory, a folder that cannot be made or named in a drive map);
    // empty when they can, or when INSTALLER_DRIVES is set.
    const std::string& problem() const { return problem_; }
    // Where the diskettes and the hard drives are, for the help text and
    // the end of the run; empty while not embedded.
    const std::string& disk_set() const { return disk_set_; }
    const std::string& drive_c() const { return c_; }
    const std::string& drive_d() const { return d_; }

private:
    void embed(const std::string& program_dir);

    Getenv getenv_;
    std::map<std::string, std::string> defaults_;
    std::string problem_;
    std::string disk_set_, c_, d_;
};

} // namespace installer
