// The directory subroutine with its error dialogue, and the path helpers of
// the run: the placeholder of the installation directory, the directory an
// unpack target names, the directory that holds a file.
#include "installer/run/run_steps.h"

#include "installer/program/program.h"
#include "installer/run/install_run.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/screen/boxes.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Entry numbers in the directory-error bar, counted from 1; they must match the order of the
// entries in its message. Entry 2 needs no constant, since it matches no test and the run simply
// goes on.
constexpr int kChoiceAbandon = 1;
constexpr int kChoiceIgnoreLater = 3;

} // namespace

void Abandon()
{
    // Set before the exit path is entered, so that path already finds the run marked as abandoned.
    // Callers such as move_data have no handling for a return from here.
    install_state().abort_flag = true;
    ExitPath();
}

void MakeDirectory(const std::string& path)
{
    const int box = NoticeBox(15, -1, GetMessage(msg::kMakingDirectory, path));
    current_program().pc().wait_ticks(18);
    // Noted before the directory is made, so an undo knows that it was absent; when the record
    // cannot be kept, the run is abandoned at this point.
    run_record().before_change(path);
    const int err = toolbox().directory(pc::Toolbox::DirOp::make, path);
    CloseBox(box);
    if (err != 0)
        DirectoryError();
}

void DirectoryError()
{
    InstallState& state = install_state();
    // Once the user has chosen to ignore later errors, further failures pass without a question.
    if (!state.report_directory_errors)
        return;
    const int question = NoticeBox(8, -1, GetMessage(msg::kDirectoryError));
    const Choice choice = ChoiceBar(GetMessage(msg::kDirectoryErrorChoices), 11, -1);
    CloseBox(question);
    if (choice.text == "X" || choice.number == kChoiceAbandon)
        Abandon();
    if (choice.number == kChoiceIgnoreLater)
        state.report_directory_errors = false;
}

std::string ReplacePlaceholder(const std::string& entry, std::string_view placeholder, std::string_view directory)
{
    // An empty placeholder would be found at position 0 and put the directory in front of every
    // entry.
    if (placeholder.empty())
        return entry;
    std::string upper = entry;
    UpperCase(upper);
    // The search runs on the upper-cased copy, so the entry may use either case but the
    // placeholder must be in capitals. Only the first match is replaced, in the original text:
    // with placeholder "@DIR" and directory "APP", ":\@dir\Data" becomes ":\APP\Data".
    const std::size_t at = upper.find(placeholder);
    if (at == std::string::npos)
        return entry;
    std::string result = entry;
    result.replace(at, placeholder.size(), directory);
    return result;
}

std::vector<std::string> ReadLines(const std::string& path, std::size_t skip)
{
    std::vector<std::string> lines;
    pc::Toolbox& box = toolbox();
    // A file that cannot be opened gives the same empty list as one without lines.
    if (box.open_lines(path) != 0)
        return lines;
    for (std::size_t n = 0; auto line = box.next_line(); ++n)
        if (n >= skip)
            lines.push_back(*line);
    box.close_lines();
    return lines;
}

std::string Upper(std::string text)
{
    UpperCase(text);
    return text;
}

std::string TargetDirectory(const std::string& target)
{
    const std::size_t slash = target.find_last_of("\\:");
    const std::size_t dot = target.rfind('.');
    // Only a dot in the last part of the path starts an ending: "D:\APP\DATA.ARC" gives
    // "D:\APP\DATA", while "D:\V1.2\DATA" stays whole. A path with no separator needs its own
    // test, because npos is greater than any dot position.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return target;
    return target.substr(0, dot);
}

std::string ParentDirectory(const std::string& path)
{
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "\\" : std::string(".");
    // The root keeps its backslash: "C:\A.TXT" gives "C:\", whereas "C:\APP\A.TXT" gives "C:\APP".
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

} // namespace installer
