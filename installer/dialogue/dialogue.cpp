// The questions of the installation and the way Esc leads back through
// them. Each question is a step that gives the step to go on with.
#include "installer/dialogue/dialogue.h"

#include <cstdint>
#include <optional>
#include <string>

#include "installer/helpers/text_helpers.h"
#include "installer/lists/pick_list.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/run/run_steps.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

enum class Step { kind, edition, program_drive, data_drive, directory, done };

constexpr std::string_view kEsc = kEscAnswer;
constexpr std::int64_t kProgramDriveSpace = 820000;
// The data part of the set, the setup file and room for the first mail.
constexpr std::int64_t kDataDriveSpace = 100000;

// Whether the file `path` can be created; it is closed and removed at once.
bool probe_file(pc::Toolbox& box, const std::string& path)
{
    const pc::Result<std::uint16_t> made = box.create(path);
    if (!made.ok())
        return false;
    box.close(made.value);
    box.remove(path);
    return true;
}

char upper_letter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

Step ask_kind(Program& program)
{
    InstallState& state = install_state(program);
    pc::Console& screen = program.pc().console();
    screen.locate(10, 1);
    screen.print(GetMessage(msg::kChoosePrompt));
    screen.print("   " + GetMessage(msg::kChooseArrow) + "   ");
    const Choice choice = ChoiceBar(GetMessage(msg::kInstallationKinds), 10, -1);
    if (choice.number == 0)
        Abandon();
    state.installation_type =
        choice.number == 1 ? InstallationType::one_drive : InstallationType::separate_data_drive;
    screen.locate(10, 1);
    screen.print(std::string(25, ' '));
    screen.print(std::string(25, ' '));
    screen.show_cursor(false);
    return Step::edition;
}

Step ask_edition(Program& program)
{
    std::string edition = GetMessage(msg::kEdition);
    const std::string wanted = GetMessage(msg::kSeparateDataEdition);
    while (edition != wanted && install_state(program).installation_type != InstallationType::one_drive) {
        const std::string answer = Question(GetMessage(msg::kEditionQuestion), "Y", 9, -1);
        if (answer == kEsc)
            return Step::kind;
        if (answer == "N")
            Abandon();
        edition = wanted;
    }
    return Step::program_drive;
}

// Whether the program drive has room and can be written.
bool program_drive_usable(Program& program, char drive)
{
    return program.toolbox().free_space(drive) >= kProgramDriveSpace &&
           probe_file(program.toolbox(), std::string(1, drive) + GetMessage(msg::kDriveProbe));
}

Step ask_program_drive(Program& program)
{
    InstallState& state = install_state(program);
    state.program_drive = 0;
    state.back_step = BackStep::data_drive;
    program.pc().console().locate(7, 1);
    const int box = NoticeBox(12, -1, GetMessage(msg::kProgramDriveQuestion) + "    ");
    for (;;) {
        const std::string answer = BareField(13, 66, "U");
        if (answer == kEsc) {
            CloseBox(box);
            return Step::kind;
        }
        if (answer.empty())
            continue;
        const char drive = upper_letter(answer[0]);
        if (drive < 'C' || drive > 'Z')
            continue;
        if (program_drive_usable(program, drive)) {
            state.program_drive = drive;
            break;
        }
        AcknowledgedNotice(7, GetMessage(msg::kDriveRefused), 10);
    }
    CloseBox(box);
    return Step::data_drive;
}

// The data drive's field until it holds a letter the user stands by;
// nothing after Esc. The box of the question stays open meanwhile.
std::optional<char> data_drive_answer(Program& program)
{
    const InstallState& state = install_state(program);
    for (;;) {
        std::string answer = BareField(10, 72, "U");
        if (answer == kEsc)
            return std::nullopt;
        TrimText(answer);
        UpperCase(answer);
        if (answer.empty() || answer[0] < 'A' || answer[0] > 'Z')
            continue;
        const char drive = answer[0];
        if (drive == 'B' && state.source_drive == 'A') {
            const std::string sure = Question(GetMessage(msg::kDisketteQuestion), "Y", 11, -1);
            if (sure == "N")
                AcknowledgedNotice(11, GetMessage(msg::kOtherDrive), 14);
            if (sure != "Y")
                continue;
        }
        return drive;
    }
}

Step ask_data_drive(Program& program)
{
    InstallState& state = install_state(program);
    if (state.installation_type == InstallationType::one_drive) {
        state.data_drive = state.program_drive;
        state.back_step = BackStep::program_drive;
        return Step::directory;
    }
    state.data_drive = 0;
    state.back_step = BackStep::data_drive;
    const int box = NoticeBox(9, -1, GetMessage(msg::kDataDriveQuestion) + "  ");
    const std::optional<char> drive = data_drive_answer(program);
    CloseBox(box);
    if (!drive)
        return Step::kind;
    if (!program.toolbox().drive_exists(*drive)) {
        AcknowledgedNotice(7, GetMessage(msg::kNoSuchDrive), 10);
        return Step::data_drive;
    }
    // A drive that cannot be read now (a diskette drive without its disk)
    // is made ready before the data move there, where it is asked again.
    const std::int64_t free = *drive == state.program_drive ? -1 : program.toolbox().free_space(*drive);
    if (free >= 0 && free < kDataDriveSpace) {
        AcknowledgedNotice(7, GetMessage(msg::kDriveRefused), 10);
        return Step::data_drive;
    }
    state.data_drive = *drive;
    if (state.data_drive != state.program_drive)
        AcknowledgedNotice(15, GetMessage(msg::kDataDriveNotice, std::string(1, state.data_drive)), 18);
    return Step::directory;
}

Step ask_directory(Program& program)
{
    InstallState& state = install_state(program);
    state.directory.clear();
    while (state.directory.empty()) {
        std::string answer = Question(GetMessage(msg::kDirectoryQuestion), "UUUUUUUU", 9, -1);
        if (answer == kEsc)
            return state.back_step == BackStep::data_drive ? Step::data_drive : Step::program_drive;
        TrimText(answer);
        if (answer.empty())
            continue;
        if (DirectoryNameUsable(state.program_drive, answer))
            state.directory = answer;
        else
            AcknowledgedNotice(7, GetMessage(msg::kDirectoryRefused), 10);
    }
    return Step::done;
}

} // namespace

bool DirectoryNameUsable(char drive, const std::string& name)
{
    const std::string refused = GetMessage(msg::kRefusedCharacters) + " ";
    for (char c : name) {
        if (refused.find(c) != std::string::npos || static_cast<unsigned char>(c) < 21)
            return false;
    }
    // The directory does not exist yet on a fresh drive, so the name is
    // tried by making the directory and removing it again. A directory of
    // that name that is there already passes when a file can be made in it.
    const std::string directory = std::string(1, drive) + ":\\" + name;
    pc::Toolbox& box = toolbox();
    if (box.directory(pc::Toolbox::DirOp::make, directory) == 0) {
        box.directory(pc::Toolbox::DirOp::remove, directory);
        return true;
    }
    return probe_file(box, directory + GetMessage(msg::kDirectoryProbe));
}

void AskQuestions()
{
    Program& program = current_program();
    Step step = Step::kind;
    while (step != Step::done) {
        switch (step) {
        case Step::kind: step = ask_kind(program); break;
        case Step::edition: step = ask_edition(program); break;
        case Step::program_drive: step = ask_program_drive(program); break;
        case Step::data_drive: step = ask_data_drive(program); break;
        case Step::directory: step = ask_directory(program); break;
        case Step::done: break;
        }
    }
}

} // namespace installer
