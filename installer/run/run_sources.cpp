// The sources the run hands its commands. A set on the hard disk that is
// installed onto the same drive lies where the run writes: an archive may
// then be its own target's name, and a later round may find the run's own
// output under a name it searches. No command is handed one file as both
// its source and its target, and no round takes what the run made for
// the set's file.
#include "installer/run/run_steps.h"

#include "installer/files/file_services.h"
#include "installer/helpers/file_helpers.h"
#include "installer/journal/host_paths.h"
#include "installer/program/program.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr int kMostCopies = 1000;

std::string ending_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\:");
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot) : "";
}

} // namespace

bool SetFileFound(const std::string& path)
{
    return CountFiles(path) > 0 && !run_record().made(path);
}

std::string SourceFor(const std::string& source, const std::string& target)
{
    if (!SamePlace(current_program().pc().drives(), source, target))
        return source;
    const std::string directory = ParentDirectory(source);
    const std::string stem = directory.ends_with('\\') ? directory + "K7SRC" : directory + "\\K7SRC";
    for (int n = 1; n < kMostCopies; ++n) {
        std::string number = std::to_string(n);
        const std::string copy = stem + std::string(3 - number.size(), '0') + number + ending_of(source);
        if (CountFiles(copy) > 0)
            continue;
        run_record().before_change(copy);
        if (CopyFile(source, copy, kCopyReplace) == 0)
            return copy;
        RemoveFile(copy);
        return {};
    }
    return {};
}

void DropSourceCopy(const std::string& handed, const std::string& source)
{
    if (!handed.empty() && handed != source)
        RemoveFile(handed);
}

} // namespace installer
