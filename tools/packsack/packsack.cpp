// The steps of one packsack run: arguments, the envelope list, the locked
// mailbag file and log, the bag's lines in order, and a way back when a
// write fails or a termination signal comes.
#include "packsack.h"

#include <optional>
#include <string_view>

#include "bag/codec/bag_tail.h"
#include "bag/codec/key.h"
#include "bag/runtime/console.h"
#include "bag/runtime/ctrl_z_end.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/log.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/xlate.h"
#include "envelope_copy.h"
#include "sections.h"
#include "support/data_files.h"
#include "support/standard_options.h"

namespace packsack {

namespace {

constexpr std::string_view kSynopsis = "<uxed info> <input file> <output file> [optional key] ";

constexpr std::string_view kHelp =
    "Usage: packsack info-text envelope-list mailbag-file [key]\n"
    "\n"
    "Appends one bag to the mailbag file: the info text in capitals, the lines\n"
    "of the envelope list through the table packsack.chc, and one file section\n"
    "for every file that a FILE/ entry names in the list's directory, encoded\n"
    "with the key's character offset, or copied as it stands when it is a\n"
    "well-formed fragment. Every subject is logged in packsack.log beside the\n"
    "list. The mailbag is locked while the bag is appended; a run waits for\n"
    "another one up to 30 seconds (MAILBAG_LOCK_WAIT seconds when set).\n"
    "\n"
    "Exit status: 0 when the whole bag was appended; 1 after a wrong argument\n"
    "list, an info text that holds a line end or Ctrl-Z or is a bag marker, a\n"
    "list that would give a bag opensack cannot read back (a marker line, an\n"
    "entry of more than 197 characters), a file that could not be opened,\n"
    "read or written, a mailbag with a Ctrl-Z before its end or in use by\n"
    "another run, or a termination signal. A run that ends with 1 adds no\n"
    "part of a bag to the mailbag and no lines to the log.\n";

// The bytes that end a line, or a DOS text, for a reader of the mailbag.
constexpr std::string_view kInfoLineEnders = "\n\x1a";

// The info line: the letters a to z raised to capitals, every other
// character unchanged.
std::string info_line(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The DOS text of a failed open, with the cause added when it is a
// symbolic link at the name, which the tools never write through.
std::string open_failure(std::string_view what, const std::string& path, int error)
{
    return "\n" + std::string(what) + path + bag::link_refused_note(error) + "\n";
}

std::string write_failure(std::string_view what, const std::string& path, int error)
{
    return "\n" + std::string(what) + path + " (" + bag::error_text(error) + ")\n";
}

} // namespace

int run(const std::vector<std::string>& args, bag::CodecPath codec)
{
    if (const std::optional<int> status = support::standard_option(args, "packsack", kHelp))
        return *status;
    bag::install_stop_signals(bag::StopMode::at_checks);
    if (args.size() != 4 && args.size() != 5) {
        bag::say(bag::usage_text(args.empty() ? std::string("packsack") : args[0], kSynopsis));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    // The info text stands on one line of the bag: a line end in it would
    // put lines of the caller's choosing into the bag, and a Ctrl-Z would
    // end the mailbag there for every reader, this bag and all later ones.
    if (args[1].find_first_of(kInfoLineEnders) != std::string::npos) {
        bag::say("\n INFO TEXT MAY NOT HOLD A LINE END OR CTRL-Z \n");
        return 1;
    }
    // Nor may it be a marker, which a reader that looks at every line (as
    // bagsweep does) would take for the end of the envelopes or the bag.
    if (bag::is_bag_marker(info_line(args[1]))) {
        bag::say("\n INFO TEXT MAY NOT BE A BAG MARKER \n");
        return 1;
    }
    const std::string& list_path = args[2];
    const std::string& bag_path = args[3];

    if (bag::is_refused_input(list_path)) {
        bag::say(bag::not_file_or_pipe(list_path));
        return 1;
    }
    bag::InFile list(list_path, bag::Mode::text);
    if (!list.is_open()) {
        // A list that is a FIFO waits for its writer until a signal comes.
        bag::say(bag::stop_requested() ? std::string(bag::kStoppedMessage) : bag::not_valid_input(list_path));
        return 1;
    }
    // A mailbag that is the list itself would be read while it grows. The
    // lock is taken before the mailbag is opened, so that the length the
    // run may cut back to is the one that it has after any other run.
    bag::RunLock bag_lock;
    const bool is_list = bag::same_file(list_path, bag_path);
    if (!is_list && !bag::lock_for_append(bag_lock, bag_path))
        return 1;
    bag::OutFile bag;
    if (is_list || !bag.open(bag_path, bag::Mode::text, bag::Disposition::append)) {
        bag::say(open_failure(" BAD OPEN OF OUTPUT FILE ", bag_path, is_list ? 0 : bag.error()));
        return 1;
    }
    // A Ctrl-Z with text after it ends the mailbag for every reader before
    // its end: a bag appended after it would never be read.
    if (bag::hides_text_after_ctrl_z(bag_path)) {
        bag.close();
        bag::say("\n " + bag_path + " HOLDS A CTRL-Z BEFORE ITS END, WHERE EVERY READER STOPS; NO BAG IS ADDED \n");
        return 1;
    }
    const bag::BagTail tail = bag::read_bag_tail(bag_path);
    if (tail.last_bag_cut)
        bag::say("The last bag in " + bag_path + " was cut short; the new bag follows it.\n");
    const std::optional<bag::XlateTable> table = bag::xlate_load(support::program_dir() + "packsack.chc");
    const std::string list_dir = bag::command_path_dir(list_path);
    const std::string log_path = list_dir + "packsack.log";
    // A log that is the mailbag itself is locked already: a second lock of
    // its own would wait for the first.
    bag::RunLock log_lock;
    if (!bag::same_file(log_path, bag_path) && !bag::lock_for_append(log_lock, log_path))
        return 1;
    bag::OutFile log = bag::open_log(list_dir, "packsack.log");
    if (!log.is_open()) {
        bag::say(open_failure("BAD OPEN OF LOG FILE ", log_path, log.error()));
        return 1;
    }
    log.write("Mailbag built on: " + bag::date_text());

    // Written only now, so that a run that fails before its bag leaves the
    // mailbag as it found it.
    if (tail.ends_inside_line)
        bag.write("\n");   // "<START OF BAG>" must stand on a line of its own
    bag.write(std::string(bag::kStartOfBag) + "\n");
    bag.write(info_line(args[1]) + "\n");
    bag.write(std::string(bag::kStartOfEnvelopes) + "\n");
    CopyResult copied = copy_envelopes(list, list_path, {bag, bag_path, log, log_path}, table);
    // A list that could not be read to its end would leave the bag without
    // the envelope lines and files after the failure.
    bool complete = copied.end == CopyEnd::whole;
    // A read that a termination signal ended is no failure of the list.
    if (copied.end == CopyEnd::read_failed && !bag::stop_requested())
        bag::say(bag::could_not_be_read(list_path, list.error()));
    list.close();
    bag.write(std::string(bag::kStartOfFiles) + "\n");

    SectionWriter sections({list_dir, bag_path, *offset, &table, codec});
    while (complete && !copied.entries.empty() && !bag.failed() && !bag::stop_requested())
        complete = sections.write(bag, copied.entries.take());
    bag.write(std::string(bag::kEndOfBag) + "\n");

    // Both files are flushed before either is closed, so that a failed
    // write to either still finds both open to be cut back: a run that does
    // not end with 0 leaves no part of a bag, and no log lines for it.
    const bool log_ok = log.flush();
    const bool bag_ok = bag.flush();
    const bool stopped = bag::stop_requested();
    if (!complete || !log_ok || !bag_ok || stopped) {
        bag.truncate(bag.length_at_open());
        log.truncate(log.length_at_open());
        // After a signal the writes give up on purpose: only the signal is told.
        if (!bag_ok && !stopped)
            bag::say(write_failure(" BAD WRITE OF OUTPUT FILE ", bag_path, bag.error()));
        if (!log_ok && !stopped)
            bag::say(write_failure("BAD WRITE OF LOG FILE ", log_path, log.error()));
        if (stopped)
            bag::say(bag::kStoppedMessage);
        return stopped ? bag::kStoppedStatus : 1;
    }
    if (!bag.close()) {
        bag::say(write_failure(" BAD WRITE OF OUTPUT FILE ", bag_path, bag.error()));
        return 1;
    }
    if (!log.close()) {
        bag::say(write_failure("BAD WRITE OF LOG FILE ", log_path, log.error()));
        return 1;
    }
    return 0;
}

} // namespace packsack
