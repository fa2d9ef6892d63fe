// A virtual PC for the fuzz targets that read the installer's files: its
// drives on fresh folders of the scratch directory, a clock that moves on
// at every look so that the program's waits end at once, the installer's
// services over it with a resident driver that carries the signature and
// keeps what it is told, and a front end that answers every wait for a key
// as a patient user would. Every run is bounded: after too many keys or
// polls the front end ends it, as a user who walks away.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "messages/message_id.h"
#include "pc/machine/frontend.h"

namespace pc {
class Pc;
class ResidentStub;
struct Regs;
}

namespace installer {
class Program;
class UseProgram;
}

namespace fuzz_pc {

// The drives of a run: A: with `disks` diskette folders ("disk1", ...; the
// first inserted), hard drives C: and D:, and beside them a folder that no
// drive reaches, holding one file, which must stay as it is.
struct Layout {
    int disks = 0;
    std::string start = "C:\\INSTALL.EXE"; // the program's own DOS path
};

// The keys a user gives when a text stands on the screen; any other wait
// for a key is answered with Enter.
struct Answer {
    std::string on_screen;
    std::vector<std::string> keys; // key names
};

class AnsweringUser : public pc::FrontEnd {
public:
    static constexpr int kMaxKeys = 200;
    static constexpr long kMaxPolls = 2'000'000;

    explicit AnsweringUser(std::vector<Answer> answers) : answers_(std::move(answers)) {}
    void pump(pc::Pc& pc, pc::PollReason why) override;
    // The disk the user puts into A: while `on_screen` stands on the screen:
    // disk number `next_disk()`, when the drive has it.
    void insert_disks_on(std::string on_screen, std::function<int()> next_disk);

private:
    std::vector<Answer> answers_;
    std::vector<std::uint16_t> pending_;
    std::string disk_prompt_;
    std::function<int()> next_disk_;
    int keys_ = 0;
    long polls_ = 0;
};

class Machine {
public:
    explicit Machine(const Layout& layout);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::filesystem::path disk(int n) const; // from 1
    std::filesystem::path c() const;
    std::filesystem::path d() const;
    pc::Pc& pc() { return *pc_; }

    // The resident driver and the installer's services, current from now
    // on; the files they read must be in place.
    void start_installer();
    // Calls of the resident driver that `line` answers (it gives true) go
    // to it instead of the driver's store of values.
    void set_driver_line(std::function<bool(pc::Regs&)> line) { line_ = std::move(line); }

    // Stops the run with a finding when anything appeared beside the drive
    // folders or the folder outside them changed.
    void check_contained() const;
    // Whether `host` (a path the virtual PC made) lies inside one of the
    // drive folders, once its "." and ".." are resolved.
    bool inside_drives(const std::filesystem::path& host) const;
    // Stops the run with a finding when a command line that ran named a
    // host path outside the drives.
    void check_command_paths();

private:
    Layout layout_;
    std::chrono::nanoseconds now_{0};
    std::unique_ptr<pc::Pc> pc_;
    std::unique_ptr<pc::ResidentStub> driver_;
    std::map<std::uint8_t, std::uint16_t> kept_;
    std::function<bool(pc::Regs&)> line_;
    std::unique_ptr<installer::Program> program_;
    std::unique_ptr<installer::UseProgram> use_;
};

// The message file the build made, as the diskettes carry it.
const std::string& message_file();
// The text of `message` in that file.
std::string message_text(messages::MessageId message);

} // namespace fuzz_pc
