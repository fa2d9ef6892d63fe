// The commands the run starts through the command interpreter: the unpack
// subroutine and the runner that notes what a command added to the
// directories it writes into.
#include "installer/k7inst/run_steps.h"

#include "installer/cmnsubs/boxes.h"
#include "installer/cmnsubs/services.h"
#include "installer/k7inst/prompts.h"
#include "pc/command.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace installer {

namespace {

constexpr int kUnpacking = 648;

// A directory that exists: its entries now; nothing for one that does not.
struct Watch {
    std::string directory;
    bool existed = false;
    std::set<std::string> before;
};

bool directory_exists(const std::string& directory)
{
    const auto a = current_services().pc().dos().attributes(directory);
    return directory.size() == 3 || (a.ok() && (a.value & pc::attr::kDirectory) != 0);
}

} // namespace

int RunCommand(const std::string& line, const std::vector<std::string>& watched)
{
    std::vector<Watch> watches;
    for (const std::string& d : watched) {
        Watch w {d, directory_exists(d), {}};
        if (w.existed)
            w.before = RunRecord::entries(d);
        watches.push_back(std::move(w));
    }
    const int code = current_services().pc().command().run(line);
    RunRecord& record = run_record();
    for (const Watch& w : watches) {
        if (w.existed)
            record.note_new_entries(w.directory, w.before);
        else if (directory_exists(w.directory))
            record.made_directory(w.directory);
    }
    return code;
}

int Unpack(const std::string& source, const std::string& target, const RunTexts& texts)
{
    pc::Pc& pc = current_services().pc();
    const int box = NoticeBox(16, -1, GetMessage(1, kUnpacking, source) + " " + target);
    pc.wait_ticks(18);
    pc.console().show_cursor(false);
    const std::string line = texts.unpack_command + " " + source + " " + target + texts.command_ending;
    const std::string into = TargetDirectory(target);
    const int code = RunCommand(line, {ParentDirectory(into), into});
    CloseBox(box);
    return code;
}

} // namespace installer
