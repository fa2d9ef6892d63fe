// Confinement of the host programs that the command interpreter starts. A
// program a diskette or a batch file names is a host program with the
// user's rights, so it is started inside a Linux Landlock domain made from
// a ChildRules:
//
//  - it may write (create, change, truncate, remove, rename, link) only
//    below the folders of `write` and into the files of `write_files` in
//    place (a file rule gives no right to remove or rename it: that is a
//    right of the folder that holds it), in a temporary folder of its own
//    (TMPDIR, removed when it ends) and to /dev/null;
//  - it may read and run programs only below the folders of `read` and of
//    `write`, its temporary folder and the system's folders (/usr, /lib*,
//    /bin, /sbin, /etc, /opt), read /proc and /sys, and read /dev/zero,
//    /dev/full, /dev/random and /dev/urandom: not the terminal (/dev/pts,
//    /dev/tty) and nothing else of the user's (a home folder outside the
//    drives stays unread);
//  - from Landlock version 4 on it can neither bind nor connect a TCP
//    socket; from version 5 on it cannot use ioctl on a device it opens
//    (no keys pushed into a terminal); from version 6 on it can signal no
//    process outside its domain (the installer and the program's keeper
//    among them) and reach no abstract Unix socket outside it.
//
// Landlock grants rights on whole folders: a right given on a folder holds
// for everything below it, and nothing can be taken away below. So a
// program that may create one file in a folder may change anything below
// that folder; the narrowest confinement of such a program is that folder
// whole. The pipes and files it is handed as its standard handles are
// open already and serve it whatever the rules say.
//
// Without Landlock (or with its first version, which cannot let a program
// move files between folders, as the unpack programs do) programs run as
// before, with the user's full rights; `why_not` then says so. With a
// version before 4 the network stays open; `network_open` says so.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pc {

// The Landlock ABI version of the running kernel, 0 when it has none (or
// has it switched off).
int landlock_abi();

// What one started program may touch, as host paths (see above).
struct ChildRules {
    std::vector<std::filesystem::path> read;
    std::vector<std::filesystem::path> write;
    std::vector<std::filesystem::path> write_files;
};

class ChildConfinement {
public:
    // Made in the parent before the program is started: the rules, and the
    // program's temporary folder.
    explicit ChildConfinement(const ChildRules& rules);
    ~ChildConfinement();
    ChildConfinement(const ChildConfinement&) = delete;
    ChildConfinement& operator=(const ChildConfinement&) = delete;

    bool active() const { return ruleset_ >= 0; }
    // Why programs run unconfined; empty when active.
    const std::string& why_not() const { return why_not_; }
    // Why the confined program may still use the network; empty when it
    // may not (or when not active).
    const std::string& network_open() const { return network_open_; }
    // The program's own temporary folder, empty when there is none.
    const std::filesystem::path& temp_dir() const { return temp_dir_; }

    // In the started process, between fork and exec, where only system
    // calls may be made: enters the domain. Gives 0, or the errno of the
    // call that failed (the program must then not be run).
    int enter() const noexcept;

private:
    int ruleset_ = -1;
    std::string why_not_, network_open_;
    std::filesystem::path temp_dir_;
};

} // namespace pc
