// The disk protocol: makes sure the next installation disk is in the
// source drive. It looks for the disk's tag file (and for the last disk's),
// asks for the disk with the message service suspended while the disk is
// out, checks that the drive can be read again, and repeats until the
// right disk is in or the user abandons.
#include "installer/run/run_steps.h"

#include "installer/errors/error_box.h"
#include "installer/files/file_services.h"
#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/screen/boxes.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr std::int32_t kDisketteSpace = 400'000;
constexpr int kTagRetries = 10;
constexpr int kChoiceAbandon = 2;

// Whether a DOS error other than "no such file" is pending: the drive
// could not be read, so the answer of the test says nothing.
bool drive_error_pending(pc::Dos& dos)
{
    const pc::Error e = dos.last_error();
    return e != pc::Error::none && e != pc::Error::file_not_found && e != pc::Error::path_not_found &&
           e != pc::Error::no_more_files;
}

// Whether the tag file with `ending` of disk `n` is on the source.
bool tag_present(Program& program, int n, const std::string& ending)
{
    pc::Pc& pc = program.pc();
    const InstallState& state = install_state(program);
    const std::string tag = std::string(1, state.source_drive) + state.texts.tag_beginning + std::to_string(n) + ending;
    for (int tries = 1;; ++tries) {
        if (state.source_free < kDisketteSpace) {
            CountFiles(std::string(1, state.source_drive) + ":" + state.texts.wake_file);
            pc.wait_ticks(54);
        }
        pc.dos().clear_last_error();
        const bool found = CountFiles(tag) > 0;
        if (!drive_error_pending(pc.dos()) || tries >= kTagRetries)
            return found;
    }
}

// Disk n, or the last disk (which clears the more-disks flag).
bool disk_present(Program& program, int n)
{
    InstallState& state = install_state(program);
    if (tag_present(program, n, state.texts.tag_ending))
        return true;
    if (tag_present(program, n, state.texts.last_tag_ending)) {
        state.more_disks = false;
        return true;
    }
    return false;
}

// The request for disk n: the notice and its choice bar. Gives the choice.
// The choice bar's own texts open the message file again, on the disk that
// was in the drive then; once the user has answered, the file is closed
// again so that the next text is read from the disk now in the drive.
Choice ask_for_disk(const std::string& prompt)
{
    const int box = NoticeBox(15, -1, prompt);
    const Choice choice = ChoiceBar(install_state().texts.disk_choices, 18, -1);
    CloseBox(box);
    SuspendMessages();
    return choice;
}

} // namespace

bool DiskProtocol()
{
    Program& program = current_program();
    InstallState& state = install_state(program);
    const int n = state.disk_counter + 1;
    const std::string source(1, state.source_drive);
    bool asked = false;
    while (!disk_present(program, n)) {
        asked = true;
        pc::Toolbox& box = toolbox();
        box.beep();
        const std::string prompt = state.texts.disk_prompt_1 + std::to_string(n) + " " + state.texts.disk_prompt_2 +
                                   " " + source + " ";
        // The message file may lie on the diskette that goes out now.
        SuspendMessages();
        Choice choice = ask_for_disk(prompt);
        while (NormalisePath(source + state.texts.check_file).err != 0) {
            box.beep();
            choice = ask_for_disk(prompt);
        }
        if (choice.number == kChoiceAbandon)
            Abandon();
        if (disk_present(program, n))
            break;
        ErrorBox(msg::kNotThisDisk, std::to_string(n));
    }
    state.disk_counter = n;
    return asked;
}

} // namespace installer
