// The first screen's notices about runs that were cut off and undone at
// this start.
#include <string>

#include "installer/program/program.h"
#include "installer/run/install_run.h"
#include "installer/run/prompts.h"

namespace installer {

namespace {

// The notices that name what was left alone, one name each; the last
// counts those it does not name.
constexpr std::size_t kNamedLeftAlone = 8;
// A name longer than this shows its end only, so that the notice keeps to
// one line.
constexpr std::size_t kLongestName = 31;

std::string shortened(const std::string& path)
{
    return path.size() <= kLongestName ? path : "..." + path.substr(path.size() - (kLongestName - 3));
}

} // namespace

void ShowInterruptedRuns(const InterruptedRunsReport& report)
{
    if (report.outcome == InterruptedRuns::none)
        return;
    const bool undone = report.outcome == InterruptedRuns::undone;
    if (report.other_folders.empty()) {
        AcknowledgedNotice(10, GetMessage(undone ? msg::kRunUndone : msg::kRunNotUndone));
    } else {
        std::string folders;
        for (const std::string& folder : report.other_folders)
            folders += (folders.empty() ? "" : ", ") + folder;
        ErrorNotice(undone ? msg::kCutOffUndoneOn : msg::kCutOffNotUndoneOn, folders);
    }
    const std::size_t count = report.left_alone.size();
    for (std::size_t i = 0; i < count && i < kNamedLeftAlone; ++i)
        ErrorNotice(msg::kChangedAfterCutOff, shortened(report.left_alone[i]));
    if (count > kNamedLeftAlone)
        ErrorNotice(msg::kMoreChangedAfterCutOff, std::to_string(count - kNamedLeftAlone));
}

} // namespace installer
