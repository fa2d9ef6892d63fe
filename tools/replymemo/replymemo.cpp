// The steps of one replymemo run before the pass: the standard options,
// the argument count, the input's kind and the lock on the current
// directory, where the work file of every run lives.
#include "tools/replymemo/replymemo.h"

#include <optional>
#include <string_view>

#include "bag/runtime/console.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "support/standard_options.h"
#include "tools/replymemo/memo.h"
#include "tools/replymemo/reply_pass.h"

namespace replymemo {

namespace {

constexpr std::string_view kSynopsis = "<input file> <output file>";

constexpr std::string_view kHelp =
    "Usage: replymemo input-file output-file\n"
    "\n"
    "Appends the reply's envelope lines to the output file: the sender lines,\n"
    "the copies and every recipient but the first go, and the first recipient\n"
    "becomes the sender. Every body file that a FILE/BOD entry names beside\n"
    "the input is replaced by an interoffice reply memo, made in the work\n"
    "file zuvtmp.tmp of the current directory. Runs in one directory, or\n"
    "with one output file, take turns: a run waits for another one up to 30\n"
    "seconds (MAILBAG_LOCK_WAIT seconds when set).\n"
    "\n"
    "Exit status: 0 after a complete run; 1 after a wrong argument list, an\n"
    "input or output file that could not be opened, read or written, a memo\n"
    "that could not be made, a directory or output file in use by another\n"
    "run, or a termination signal.\n";

} // namespace

int run(const std::vector<std::string>& args)
{
    if (const std::optional<int> status = support::standard_option(args, "replymemo", kHelp))
        return *status;
    bag::set_program_name("replymemo");
    if (args.size() != 3) {
        // The program's path as it was typed, so the user sees the command
        // they used.
        bag::say(bag::usage_text(args.empty() ? std::string("replymemo") : args[0], kSynopsis));
        bag::explain("", bag::wrong_argument_count(args.size(), "2"));
        return 1;
    }
    const std::string& input_path = args[1];
    if (bag::is_refused_input(input_path)) {
        bag::say(bag::not_file_or_pipe(input_path));
        bag::explain(input_path, bag::kNotFileOrPipe);
        return 1;
    }
    // Two runs in one directory would share the work file.
    bag::RunLock lock;
    if (lock.acquire(".", bag::LockKind::exclusive, false) == bag::LockResult::busy) {
        bag::say(bag::in_use_by_another_run(kWorkFile));
        bag::explain(kWorkFile, bag::kInUseReason);
        return 1;
    }
    // The work file is this run's own while the lock is held: a
    // termination signal removes it.
    const bag::TempFileGuard work(kWorkFile);
    bag::install_stop_signals(bag::StopMode::at_checks);
    return run(input_path, args[2]);
}

} // namespace replymemo
