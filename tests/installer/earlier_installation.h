// An earlier installation of the user's on C: and D: (files of the user's
// where the run unpacks, replaces and deletes, a folder of the user's the
// run adds to) and a decoy beside the drives, for the tests of runs that
// do not finish: every file of the drives, the diskettes and the decoy
// with its content, the run folders left in the restore area, the
// installer started in the background, and the names that differ between
// two trees.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "installation_fixture.h"
#include "tests/hostile/child_process.h"

namespace installation_test {

// Where the earlier installation differs from what the run brings: every
// one of these is replaced, added to or deleted by a complete run.
inline const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"c/MAIL/README.TXT", "my own notes\r\n"},          // replaced by the unpack program
    {"c/MAIL/DATA.K7A", "old data archive"},            // replaced, then deleted after the move
    {"c/MAIL/DATA/", ""},                               // a data-only folder, removed after the move
    {"c/K7MAIL.BAT", "@echo my own start\r\n"},         // replaced by the finishing program
    {"c/K7MAIL/MINE.TXT", "mine\r\n"},                  // a folder the finishing program adds to
    {"c/MAILTOOL.BAK", "an old leftover"},              // deleted by the run
    {"c/K7MOVE.LST", "old move list\r\n"},              // replaced, then deleted
    {"c/K7SETUP.DAT", "old setup\r\n"},                 // replaced, then moved to D:
    {"c/DRIVE.CFG", "CCCC0707000200000000\r\nEN\r\n"},  // replaced
    {"d/K7SETUP.DAT", "older setup\r\n"},               // replaced by the move
    {"d/MAIL/DATA/SAMPLE.BAG", "my own mail\r\n"},      // replaced by the move list's unpack
    {"outside/DECOY.TXT", "not the run's\r\n"},         // beside the drives
};

// The directory error of the existing folders, with further ones ignored.
inline const std::string kIgnoreDirectoryErrors = "expect could not be created\nkey Down\nkey Down\nkey Enter\n";

struct EarlierInstallation : Installation {
    EarlierInstallation()
    {
        for (const auto& [name, content] : kEarlier) {
            const fs::path path = tmp.path() / name;
            fs::create_directories(name.ends_with('/') ? path : path.parent_path());
            if (!name.ends_with('/'))
                write_file(path.string(), content);
        }
        ::chmod((tmp / "c/K7MAIL.BAT").c_str(), 0750);
    }

    // Every file with its content, and every folder, that the run must
    // leave as it was: the drives, the diskettes, the decoy.
    std::map<std::string, std::string> everything() const
    {
        std::map<std::string, std::string> all;
        for (const char* top : {"c", "d", "disk1", "disk2", "disk3", "outside"})
            for (const auto& [name, content] : tree_with_contents(tmp.path() / top))
                all[std::string(top) + "/" + name] = content;
        return all;
    }

    // The owner of every file and folder below C: and D:, by its path.
    std::map<std::string, std::pair<uid_t, gid_t>> owners() const
    {
        std::map<std::string, std::pair<uid_t, gid_t>> all;
        for (const char* top : {"c", "d"})
            for (const auto& e : fs::recursive_directory_iterator(tmp.path() / top)) {
                struct stat st {};
                if (::lstat(e.path().c_str(), &st) == 0)
                    all[fs::relative(e.path(), tmp.path()).string()] = {st.st_uid, st.st_gid};
            }
        return all;
    }

    // The run folders left in the restore area.
    std::vector<std::string> journals() const
    {
        std::vector<std::string> found;
        const fs::path area = tmp.path() / "state/officemail";
        if (fs::exists(area))
            for (const auto& e : fs::directory_iterator(area))
                found.push_back(e.path().filename().string());
        return found;
    }

    // Starts the installer in the background on `text`.
    std::unique_ptr<hostile::Child> start(const std::string& text)
    {
        write_file(tmp / "script.txt", text);
        ::setenv("INSTALLER_SCRIPT", (tmp / "script.txt").c_str(), 1);
        ::setenv("INSTALLER_TIME_LIMIT", "120", 1);
        hostile::ChildOptions options;
        options.cwd = tmp.str();
        options.output = tmp / "output.txt";
        options.errors = tmp / "errors.txt";
        return std::make_unique<hostile::Child>(std::vector<std::string> {kInstaller}, options);
    }
};

// Whether process `pid` has ended (gone, or a zombie nobody reaps yet).
inline bool ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The first child of process `parent`; 0 when it has none.
inline pid_t first_child(const std::string& parent)
{
    const std::string children = read_file("/proc/" + parent + "/task/" + parent + "/children");
    return children.empty() ? 0 : static_cast<pid_t>(std::stol(children));
}

// The names whose content differs between two trees, or that one lacks.
inline std::string differences(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after)
{
    std::ostringstream out;
    for (const auto& [name, content] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            out << "gone: " << name << "\n";
        else if (now->second != content)
            out << "changed: " << name << "\n";
    }
    for (const auto& [name, content] : after)
        if (!before.contains(name))
            out << "new: " << name << "\n";
    return out.str();
}

} // namespace installation_test
