// The installation run after the questions: the directory tree of the
// installation list, the files copied from disk 1, the disk rounds, the
// drive configuration and attribute files, the data-drive phase, the
// removal of the temporary files and the conversion of an earlier
// installation's settings; then the exit path.
#include "installer/run/install_run.h"

#include "installer/files/file_services.h"
#include "installer/helpers/file_helpers.h"
#include "installer/helpers/text_helpers.h"
#include "installer/program/program.h"
#include "installer/run/entry_paths.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/run/run_steps.h"
#include "installer/screen/boxes.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Copies `source` to `target` when the source exists and is another file;
// a copy that does not arrive whole abandons the installation.
void copy_in(const std::string& source, const std::string& target)
{
    if (CountFiles(source) == 0 || Upper(source) == Upper(target))
        return;
    run_record().before_change(target);
    if (CopyFile(source, target, kCopyReplace) != 0)
        StopNotWritten(target);
}

// The directories of the installation list, made on the program drive.
struct Directories {
    std::vector<std::string> entries;        // as read, placeholder in place
    std::vector<std::string> data_dirs;      // wanted on the data drive
    std::vector<std::string> program_copies; // program-drive copies of data-only ones
};

Directories make_directories()
{
    const InstallState& state = install_state();
    const std::string source(1, state.source_drive);
    const std::string program(1, state.program_drive);
    const std::string placeholder = GetMessage(msg::kDirectoryPlaceholder);
    Directories d;
    for (const std::string& line : ReadLines(source + GetMessage(msg::kInstallationList), 2)) {
        if (line.size() < 2)
            continue;
        const std::string entry = line.substr(1);
        std::string path = ReplacePlaceholder(entry, placeholder, state.directory);
        if (!PathStaysOnDrive(entry) || !PathStaysOnDrive(path)) {
            // A directory that would not lie on the drive cannot be made
            // there: the entry is refused as such and left out of the run.
            DirectoryError();
            continue;
        }
        d.entries.push_back(entry);
        MakeDirectory(program + path);
        std::string type = line.substr(0, 1);
        UpperCase(type);
        UpperCase(path);
        if (type == "B" || type == "U")
            d.data_dirs.push_back(path);
        if (type == "U")
            d.program_copies.push_back(program + path);
    }
    return d;
}

void convert_old_settings(const RunTexts& texts)
{
    const std::string program(1, install_state().program_drive);
    const std::string old_settings = program + texts.old_settings;
    if (CountFiles(old_settings) == 0)
        return;
    const int box = NoticeBox(13, -1, texts.conversion_notice);
    const std::string new_settings = program + texts.new_settings;
    const std::string line = program + texts.converter + " " + old_settings + " " + new_settings;
    // The old settings stay unless the converter reports success.
    if (RunCommand(line, {{new_settings}, {ParentDirectory(new_settings)}, {}}) == 0)
        RemoveFile(old_settings);
    CloseBox(box);
}

// The run itself, from the directories to the exit path.
[[noreturn]] void run_steps(Program& program)
{
    InstallState& state = install_state(program);
    const std::string source(1, state.source_drive);
    const std::string target(1, state.program_drive);
    switch (run_record(program).begin(program.pc().drives())) {
    case RunRecord::Begin::begun: break;
    case RunRecord::Begin::busy:
        ErrorNotice(msg::kDrivesBusy);
        Abandon();
    case RunRecord::Begin::no_record:
        ErrorNotice(msg::kNoRecord);
        Abandon();
    }

    const int working = NoticeBox(12, -1, GetMessage(msg::kCreatingDirectories));
    Directories dirs = make_directories();

    copy_in(source + GetMessage(msg::kMoveList), target + GetMessage(msg::kMoveList));
    copy_in(source + state.texts.setup_file, target + state.texts.setup_file);
    copy_in(source + GetMessage(msg::kReadMe), target + GetMessage(msg::kReadMeCopy));
    copy_in(source + GetMessage(msg::kInstallerProgram), target + state.texts.setup_program);

    std::vector<RunItem> items;
    const std::string item_list = source + GetMessage(msg::kItemList);
    if (CountFiles(item_list) > 0)
        for (std::string line : ReadLines(item_list, 0)) {
            TrimText(line);
            if (line.empty())
                continue;
            if (PathStaysOnDrive(line))
                items.push_back({line});
            else
                ErrorNotice(msg::kEntryOffDrive, line);
        }

    WriteDirectoryNameFile(state.program_drive);
    CloseBox(working);
    const RunTexts texts = FetchRunTexts();

    DiskRounds(dirs.entries, items, texts);
    dirs.entries.clear();
    if (CountFiles(source + state.texts.setup_file) == 0) {
        state.disk_counter = 0;
        DiskProtocol();
    }

    WriteDriveConfig(texts);
    WriteAttributeFile(texts);
    if (state.data_drive != state.program_drive)
        DataDrivePhase(texts, dirs.data_dirs, dirs.program_copies);

    // The temporary copies on the program drive go; on a source that is the
    // program drive itself they are the source set and stay.
    if (state.program_drive != state.source_drive) {
        RemoveFile(target + GetMessage(msg::kMoveList));
        RemoveFile(target + state.texts.setup_file);
    }
    convert_old_settings(texts);
    RemoveFile(target + texts.removed_1);
    RemoveFile(target + texts.removed_2);
    ExitPath();
}

} // namespace

void RunInstallation()
{
    Program& program = current_program();
    try {
        run_steps(program);
    } catch (pc::ProgramExit& end) {
        // A program end from inside the run that the exit path has not
        // settled (Ctrl+Alt+X at any prompt, a termination signal, the end
        // of a test's script) leaves no half installation behind, and a
        // caller learns that nothing was installed.
        RunRecord& record = run_record(program);
        if (record.active()) {
            record.undo();
            if (end.kind == pc::ProgramExit::Kind::terminate || end.kind == pc::ProgramExit::Kind::interrupted)
                end.code = 1;
        }
        throw;
    } catch (...) {
        run_record(program).undo();
        throw;
    }
}

} // namespace installer
