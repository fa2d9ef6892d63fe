// The steps of one packsack run: arguments, the info text, the envelope
// list, the locked mailbag file and log, the bag's lines in order, and a
// way back when a write fails or a termination signal comes.
#include "tools/packsack/packsack.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
#include "bag/runtime/shared_folder.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/xlate.h"
#include "support/data_files.h"
#include "support/standard_options.h"
#include "tools/packsack/envelope_copy.h"
#include "tools/packsack/sections.h"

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
    "Exit status: 0 when the whole bag was appended, also when a file that an\n"
    "entry names cannot be opened (its section is left out, with a message).\n"
    "1, with nothing added to the mailbag or the log, after:\n"
    "  - a wrong argument list, or a key whose codes add up below zero;\n"
    "  - an info text that holds a line end or Ctrl-Z, or is a bag marker;\n"
    "  - a list that cannot be opened or read to its end, or that holds text\n"
    "    after a Ctrl-Z, a bag marker line or an entry that opensack could not\n"
    "    read back (longer than 197 characters, an empty or non-entry part\n"
    "    after a *, a temporary file's name, a line of entries over 4096);\n"
    "  - a mailbag or log that cannot be opened or written, or that is a\n"
    "    symbolic link, a named pipe, or another user's file or link in a\n"
    "    shared (sticky) folder; a mailbag with a Ctrl-Z before its end;\n"
    "  - a carried file that cannot be read to its end or shrinks meanwhile;\n"
    "  - a mailbag or log in use by another run past the wait;\n"
    "  - a termination signal.\n"
    "Every failure adds one line on standard error: packsack: NAME: REASON.\n";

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

// A failed open, said as the DOS program said it; the run then fails.
bool open_failure(std::string_view what, const std::string& path, bag::NameFault fault, int error)
{
    bag::say_open_failure("\n" + std::string(what), path, fault, error);
    return false;
}

void write_failure(std::string_view what, const std::string& path, int error)
{
    bag::say_write_failure("\n" + std::string(what), path, error);
}

// One run: the bag appended to the mailbag file, step by step. A step
// that fails says why and gives false; the run then ends with 1, and the
// mailbag and the log are as it found them.
class Packer {
public:
    Packer(const std::vector<std::string>& args, int offset, bag::CodecPath codec)
        : info_text_(args[1]), list_path_(args[2]), bag_path_(args[3]),
          list_dir_(bag::file_folder(list_path_)), log_path_(list_dir_ + "packsack.log"), offset_(offset),
          codec_(codec)
    {
    }

    int run();

private:
    int pack();
    void remove_new_files();
    bool check_info() const;
    bool open_list();
    bool open_bag();
    bool open_log();
    EntryQueue write_envelopes();
    void write_files(EntryQueue entries);
    int finish();
    int cut_back(bool bag_ok, bool log_ok, bool stopped);
    static bool refuse(const std::string& message, const std::string& name, std::string_view reason);

    std::string info_text_;
    std::string list_path_;
    std::string bag_path_;
    std::string list_dir_;
    std::string log_path_;
    int offset_;
    bag::CodecPath codec_;
    bag::InFile list_;
    bag::RunLock bag_lock_;
    bag::OutFile bag_;
    bag::BagTail tail_;
    std::optional<bag::XlateTable> table_;
    bag::RunLock log_lock_;
    bag::OutFile log_;
    bool complete_ = false;   // the list was copied whole and every section written
};

int Packer::run()
{
    const int status = pack();
    if (status != 0)
        remove_new_files();
    return status;
}

// A run that fails before its bag is complete has cut the mailbag and the
// log back to what they held; one that it made itself goes again, so that
// no empty file is left where none stood.
void Packer::remove_new_files()
{
    bag_.close();
    log_.close();
    bag_lock_.remove_created_if_empty();
    log_lock_.remove_created_if_empty();
}

int Packer::pack()
{
    if (!check_info() || !open_list() || !open_bag())
        return 1;
    table_ = bag::xlate_load(support::program_dir() + "packsack.chc");
    if (!open_log())
        return 1;
    // Written only now, so that a run that fails before its bag leaves the
    // mailbag as it found it.
    write_files(write_envelopes());
    return finish();
}

bool Packer::refuse(const std::string& message, const std::string& name, std::string_view reason)
{
    bag::say(message);
    bag::explain(name, reason);
    return false;
}

// The info text stands on one line of the bag: a line end in it would put
// lines of the caller's choosing into the bag, and a Ctrl-Z would end the
// mailbag there for every reader, this bag and all later ones. Nor may it
// be a marker, which a reader that looks at every line (as bagsweep does)
// would take for the end of the envelopes or the bag.
bool Packer::check_info() const
{
    if (info_text_.find_first_of(kInfoLineEnders) != std::string::npos)
        return refuse("\n INFO TEXT MAY NOT HOLD A LINE END OR CTRL-Z \n", "info text",
                      "holds a line end or Ctrl-Z, which would end the bag's info line early");
    if (bag::is_bag_marker(info_line(info_text_)))
        return refuse("\n INFO TEXT MAY NOT BE A BAG MARKER \n", "info text",
                      "is a bag marker, which a reader would take for the bag's structure");
    return true;
}

bool Packer::open_list()
{
    if (bag::is_refused_input(list_path_))
        return refuse(bag::not_file_or_pipe(list_path_), list_path_, bag::kNotFileOrPipe);
    if (const bag::NameFault fault = bag::read_fault(list_path_); fault != bag::NameFault::none)
        return refuse(bag::refused_input(list_path_, bag::fault_reason(fault)), list_path_,
                      bag::fault_reason(fault));
    // A list that is a FIFO waits for its writer until a signal comes.
    if (!list_.open(list_path_, bag::Mode::text)) {
        if (bag::stop_requested())
            return refuse(std::string(bag::kStoppedMessage), "", bag::kStoppedReason);
        return refuse(bag::not_valid_input(list_path_), list_path_, bag::error_text(list_.error()));
    }
    return true;
}

// A mailbag that is the list itself would be read while it grows. The
// lock is taken before the mailbag is opened, so that the length the run
// may cut back to is the one that it has after any other run.
bool Packer::open_bag()
{
    if (bag::same_file(list_path_, bag_path_))
        return refuse("\n BAD OPEN OF OUTPUT FILE " + bag::shown(bag_path_) + "\n", bag_path_,
                      "is the envelope list itself, which would grow while it is read");
    // What stands at the name is looked at before the lock makes the file.
    const std::string_view what = " BAD OPEN OF OUTPUT FILE ";
    if (const bag::NameFault fault = bag::append_fault(bag_path_); fault != bag::NameFault::none)
        return open_failure(what, bag_path_, fault, 0);
    if (!bag::lock_for_append(bag_lock_, bag_path_))
        return false;
    const bag::NameFault fault = bag::open_appended(bag_, bag_path_, bag::Mode::text);
    if (!bag_.is_open())
        return open_failure(what, bag_path_, fault, bag_.error());
    // A Ctrl-Z with text after it ends the mailbag for every reader before
    // its end: a bag appended after it would never be read.
    if (bag::hides_text_after_ctrl_z(bag_path_)) {
        bag_.close();
        return refuse(bag::ctrl_z_before_end(bag_path_), bag_path_,
                      "holds a Ctrl-Z before its end, where every reader stops");
    }
    tail_ = bag::read_bag_tail(bag_path_);
    if (tail_.last_bag_cut)
        bag::say("The last bag in " + bag::shown(bag_path_) + " was cut short; the new bag follows it.\n");
    return true;
}

// A log that is the mailbag itself is locked already: a second lock of its
// own would wait for the first.
bool Packer::open_log()
{
    const std::string_view what = "BAD OPEN OF LOG FILE ";
    const bool is_bag = bag::same_file(log_path_, bag_path_);
    if (const bag::NameFault fault = bag::append_fault(log_path_); fault != bag::NameFault::none)
        return open_failure(what, log_path_, fault, 0);
    if (!is_bag && !bag::lock_for_append(log_lock_, log_path_))
        return false;
    const bag::NameFault fault = bag::open_appended(log_, log_path_, bag::Mode::text);
    if (!log_.is_open())
        return open_failure(what, log_path_, fault, log_.error());
    log_.write("Mailbag built on: " + bag::date_text());
    return true;
}

// The bag's first lines and its envelope section; gives the entries that
// name the files to carry.
EntryQueue Packer::write_envelopes()
{
    if (tail_.ends_inside_line)
        bag_.write("\n");   // "<START OF BAG>" must stand on a line of its own
    bag_.write(std::string(bag::kStartOfBag) + "\n");
    bag_.write(info_line(info_text_) + "\n");
    bag_.write(std::string(bag::kStartOfEnvelopes) + "\n");
    CopyResult copied = copy_envelopes(list_, list_path_, {bag_, bag_path_, log_, log_path_}, table_);
    // A list that could not be read to its end would leave the bag without
    // the envelope lines and files after the failure.
    complete_ = copied.end == CopyEnd::whole;
    // A read that a termination signal ended is no failure of the list.
    if (copied.end == CopyEnd::read_failed && !bag::stop_requested()) {
        bag::say(bag::could_not_be_read(list_path_, list_.error()));
        bag::explain(list_path_, bag::error_text(list_.error()));
    }
    list_.close();
    return std::move(copied.entries);
}

// The files section, one file section for each entry, and the bag's end.
void Packer::write_files(EntryQueue entries)
{
    bag_.write(std::string(bag::kStartOfFiles) + "\n");
    SectionWriter sections({list_dir_, bag_path_, offset_, &table_, codec_});
    while (complete_ && !entries.empty() && !bag_.failed() && !bag::stop_requested())
        complete_ = sections.write(bag_, entries.take());
    bag_.write(std::string(bag::kEndOfBag) + "\n");
}

// Both files are flushed before either is closed, so that a failed write
// to either still finds both open to be cut back: a run that does not end
// with 0 leaves no part of a bag, and no log lines for it.
int Packer::finish()
{
    const bool log_ok = log_.flush();
    const bool bag_ok = bag_.flush();
    const bool stopped = bag::stop_requested();
    if (!complete_ || !log_ok || !bag_ok || stopped)
        return cut_back(bag_ok, log_ok, stopped);
    if (!bag_.close()) {
        write_failure(" BAD WRITE OF OUTPUT FILE ", bag_path_, bag_.error());
        return 1;
    }
    if (!log_.close()) {
        write_failure("BAD WRITE OF LOG FILE ", log_path_, log_.error());
        return 1;
    }
    return 0;
}

int Packer::cut_back(bool bag_ok, bool log_ok, bool stopped)
{
    bag_.truncate(bag_.length_at_open());
    log_.truncate(log_.length_at_open());
    // After a signal the writes give up on purpose: only the signal is told.
    if (stopped) {
        bag::say(bag::kStoppedMessage);
        bag::explain("", bag::kStoppedReason);
        return bag::kStoppedStatus;
    }
    if (!bag_ok)
        write_failure(" BAD WRITE OF OUTPUT FILE ", bag_path_, bag_.error());
    if (!log_ok)
        write_failure("BAD WRITE OF LOG FILE ", log_path_, log_.error());
    return 1;
}

} // namespace

int run(const std::vector<std::string>& args, bag::CodecPath codec)
{
    if (const std::optional<int> status = support::standard_option(args, "packsack", kHelp))
        return *status;
    bag::set_program_name("packsack");
    bag::install_stop_signals(bag::StopMode::at_checks);
    if (args.size() != 4 && args.size() != 5) {
        bag::say(bag::usage_text(args.empty() ? std::string("packsack") : args[0], kSynopsis));
        bag::explain("", bag::wrong_argument_count(args.size(), "3 or 4"));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    return Packer(args, *offset, codec).run();
}

} // namespace packsack
