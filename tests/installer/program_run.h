// Running the built installer through its scripted front end: the settings
// that point it at its drives, its start folder, a fixed clock, a private
// driver socket and a script, put in place for one run and taken away
// afterwards; fresh copies of the diskettes; the tmux command that runs it
// in a real terminal; and the lines of a screen dump.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace test_program {

// The settings of one run; they are removed again when the object goes.
class RunSettings {
public:
    RunSettings(const std::string& drives, const std::string& start, const std::string& transcript,
                const std::string& socket, const std::string& script)
    {
        ::setenv("INSTALLER_DRIVES", drives.c_str(), 1);
        ::setenv("INSTALLER_START", start.c_str(), 1);
        ::setenv("INSTALLER_TRANSCRIPT", transcript.c_str(), 1);
        ::setenv("INSTALLER_SIM_CLOCK", "1991-03-05 12:00:00", 1);
        ::setenv("INSTALLER_TIME_LIMIT", "20", 1);
        ::setenv("INSTALLER_DRIVER", socket.c_str(), 1);
        ::setenv("INSTALLER_SCRIPT", script.c_str(), 1);
    }
    ~RunSettings()
    {
        for (const char* v : {"INSTALLER_DRIVES", "INSTALLER_START", "INSTALLER_TRANSCRIPT", "INSTALLER_SIM_CLOCK",
                              "INSTALLER_TIME_LIMIT", "INSTALLER_DRIVER", "INSTALLER_SCRIPT"})
            ::unsetenv(v);
    }
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;
};

// The names of the sample diskettes' folders, in the order of the disks.
inline constexpr const char* kDiskNames[] = {"disk1", "disk2", "disk3"};

// Copies the sample diskettes of `set` whole into folders of the same names
// in `into`, for a run that may change them.
inline void copy_diskettes(const std::filesystem::path& set, const std::filesystem::path& into)
{
    for (const char* disk : kDiskNames)
        std::filesystem::copy(set / disk, into / disk, std::filesystem::copy_options::recursive);
}

// The tmux command that starts `installer` in session "demo" on a pane of
// `columns` by `rows`, from A:, with the drive map `drives`, commdrv on
// `socket` and the further `-e` settings `extra`. The pane stays a while
// after the installer ends and shows its exit status.
inline std::string installer_session(const std::string& installer, int columns, int rows, const std::string& drives,
                                     const std::string& socket, const std::string& extra)
{
    return "new-session -d -s demo -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
           " -e 'INSTALLER_DRIVES=" + drives + "' -e 'INSTALLER_START=A:\\INSTALL.EXE' -e 'INSTALLER_DRIVER=" +
           socket + "' " + extra + " \"" + installer + "; echo installer ended with \\$?; sleep 30\"";
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace test_program
