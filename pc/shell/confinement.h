// Confinement of the host programs that the command interpreter starts. A
// program a diskette or a batch file names is a host program with the
// user's rights, so it is started inside a Linux Landlock domain that lets
// it write only below the folders of the drives it may write to (the
// inserted disk of a diskette drive, every hard drive not marked
// read-only), in a temporary folder of its own (TMPDIR, removed when it
// ends) and to /dev/null. Reading stays allowed everywhere, so ordinary
// programs and their libraries run; so do the pipes and files it is
// handed as its standard handles. Where the kernel's Landlock has them,
// the domain also keeps the program from signalling processes outside it
// (the installer among them) and from reaching abstract Unix sockets
// outside it, and from using ioctl on devices it opens (no keys pushed
// into a terminal). The rights a kernel's Landlock cannot express are
// simply not handled: nothing is refused for them.
//
// Without Landlock (or with its first version, which cannot let a program
// move files between folders, as the unpack programs do) programs run as
// before, with the user's full rights; `why_not` then says so.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pc {

// The Landlock ABI version of the running kernel, 0 when it has none (or
// has it switched off).
int landlock_abi();

class ChildConfinement {
public:
    // Made in the parent before the program is started: the rules for
    // writing below `writable`, and the program's temporary folder.
    explicit ChildConfinement(const std::vector<std::filesystem::path>& writable);
    ~ChildConfinement();
    ChildConfinement(const ChildConfinement&) = delete;
    ChildConfinement& operator=(const ChildConfinement&) = delete;

    bool active() const { return ruleset_ >= 0; }
    // Why programs run unconfined; empty when active.
    const std::string& why_not() const { return why_not_; }
    // The program's own temporary folder, empty when there is none.
    const std::filesystem::path& temp_dir() const { return temp_dir_; }

    // In the started process, between fork and exec, where only system
    // calls may be made: enters the domain. Gives 0, or the errno of the
    // call that failed (the program must then not be run).
    int enter() const noexcept;

private:
    int ruleset_ = -1;
    std::string why_not_;
    std::filesystem::path temp_dir_;
};

} // namespace pc
