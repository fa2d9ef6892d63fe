// The data-drive phase of a run whose data drive differs from the program
// drive: the drive made ready (or the installation abandoned), the setup
// file moved over, the data directories and the directory-name file made
// there, the move list's archives unpacked onto it, and the program
// drive's copies of the data-only directories removed once their data has
// moved.
#include "installer/run/run_steps.h"

#include "installer/files/file_services.h"
#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "installer/run/entry_paths.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Asks for the data drive to be made ready until it can be written; Esc
// abandons the installation.
void wait_until_writable(char drive, const RunTexts& texts)
{
    pc::Toolbox& box = toolbox();
    while (!box.writable(drive)) {
        const int notice = NoticeBox(7, -1, texts.data_not_ready);
        const Choice choice = ChoiceBar(install_state().texts.acknowledge, 10, -1);
        CloseBox(notice);
        if (choice.text == "X")
            Abandon();
    }
}

// Unpacks the move list's archives from the program drive onto the data
// drive; gives the program-drive archives that were unpacked there.
std::set<std::string> move_data(const RunTexts& texts)
{
    const InstallState& state = install_state();
    const std::string program(1, state.program_drive);
    const std::string data(1, state.data_drive);
    const std::string list = program + GetMessage(msg::kMoveList);
    std::set<std::string> moved;
    if (CountFiles(list) == 0)
        return moved;
    for (const std::string& raw : ReadLines(list)) {
        if (raw.empty())
            continue;
        const std::string line = ReplacePlaceholder(raw, texts.placeholder, state.directory);
        if (!PathStaysOnDrive(line)) {
            ErrorNotice(msg::kEntryOffDrive, line);
            continue;
        }
        if (CountFiles(program + line) == 0)
            continue;
        // Data that do not arrive whole leave no half data drive behind.
        if (Unpack(program + line, data + line, texts) != 0) {
            ErrorNotice(msg::kNotInstalled, program + line);
            Abandon();
        }
        moved.insert(Upper(program + line));
    }
    // The list on the source itself stays.
    if (state.program_drive != state.source_drive)
        RemoveFile(list);
    return moved;
}

// Takes a data-only directory off the program drive once its data is on
// the data drive. Data that did not arrive there stay where they are, and
// the user is told; so is a directory that cannot be removed.
void remove_program_copy(pc::Dos& dos, const std::string& dir, const RunTexts& texts,
                         const std::set<std::string>& moved)
{
    const std::string archive = dir + texts.archive_ending;
    if (CountFiles(archive) > 0) {
        if (!moved.contains(Upper(archive))) {
            AcknowledgedNotice(7, GetMessage(msg::kDataNotMoved, archive));
            return;
        }
        RemoveFile(archive);
    }
    const auto a = dos.attributes(dir);
    if (!a.ok() || (a.value & pc::attr::kDirectory) == 0)
        return;
    run_record().before_change(dir, RunRecord::Change::replace);
    if (toolbox().directory(pc::Toolbox::DirOp::remove, dir) != 0)
        AcknowledgedNotice(7, GetMessage(msg::kDirectoryStays, dir));
}

} // namespace

void DataDrivePhase(const RunTexts& texts, const std::vector<std::string>& data_dirs,
                    const std::vector<std::string>& program_copies)
{
    InstallState& state = install_state();
    ScreenSettings& screen = screen_settings();
    pc::Pc& pc = current_program().pc();
    pc::Console& console = pc.console();
    const std::string program(1, state.program_drive);
    const std::string data(1, state.data_drive);

    toolbox().beep();
    AcknowledgedNotice(10, texts.data_drive_notice, 13);
    wait_until_writable(state.data_drive, texts);

    const std::string setup = program + state.texts.setup_file;
    if (CountFiles(setup) > 0) {
        const std::string target = data + state.texts.setup_file;
        // Never take the setup file away from the source set.
        const bool move = state.program_drive != state.source_drive;
        run_record().before_change(target);
        if (move)
            run_record().before_change(setup, RunRecord::Change::replace);
        if (CopyFile(setup, target, move ? kMoveReplace : kCopyReplace) != 0)
            StopNotWritten(target);
    }

    int top = 10, left = 3, bottom = 11, right = 75;
    const int info = OpenBox(top, left, bottom, right, "");
    BoxPrint(0, 2, info, texts.data_text_1, 0);
    BoxPrint(1, 2, info, texts.data_text_2, 0);
    ChoiceBar(state.texts.acknowledge, 13, -1);
    CloseBox(info);

    const int making = NoticeBox(12, -1, texts.data_text_3);
    for (const std::string& dir : data_dirs)
        MakeDirectory(data + dir);
    WriteDirectoryNameFile(state.data_drive);
    CloseBox(making);
    CloseBox(state.title_box);
    console.color(screen.ScreenFore, screen.ScreenBack, screen.ScreenBack);
    console.cls();
    TitleBox();

    const int progress = InstallingFilesNotice(5);
    const std::set<std::string> moved = move_data(texts);
    CloseBox(progress);

    if (!program_copies.empty()) {
        const int removing = NoticeBox(13, -1, "    " + texts.data_text_4 + "   ");
        for (const std::string& dir : program_copies)
            remove_program_copy(pc.dos(), dir, texts, moved);
        CloseBox(removing);
    }

    AcknowledgedNotice(10, texts.data_text_5, 13);
    CloseBox(state.title_box);
    console.cls();
}

} // namespace installer
