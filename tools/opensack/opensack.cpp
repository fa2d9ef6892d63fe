// The steps of one opensack run: arguments, then for every bag of the
// mailbag file its info line into "uxed.txt", its envelope lines into the
// envelope file and the log, and its files section.
#include "tools/opensack/opensack.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "bag/codec/key.h"
#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/file_id.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/log.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/replaced_file.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/shared_folder.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "bag/runtime/xlate.h"
#include "support/data_files.h"
#include "support/standard_options.h"
#include "tools/opensack/files_section.h"

namespace opensack {

namespace {

constexpr const char* kInfoFile = "uxed.txt";

constexpr std::string_view kSynopsis = "<input file> <output file> [0/1 decode option] [optional key] ";

constexpr std::string_view kHelp =
    "Usage: opensack mailbag-file envelope-file [decode-option [key]]\n"
    "\n"
    "Unpacks every bag of the mailbag file: its info line into uxed.txt in the\n"
    "current directory, its envelope lines through the table opensack.chc\n"
    "onto the end of the envelope file, and its carried files into the\n"
    "envelope file's directory, decoded with the key's character offset. A\n"
    "decode option other than 0 keeps every file but the body encoded, as a\n"
    "fragment that packsack can pass on. Subjects and senders are logged in\n"
    "opensack.log beside the envelope file. The mailbag is read under a\n"
    "shared lock, so a packsack run appending to it is waited for up to 30\n"
    "seconds (MAILBAG_LOCK_WAIT seconds when set); the envelope file and the\n"
    "log are held under an exclusive lock, so runs into one folder take turns.\n"
    "\n"
    "Exit status: 0 after the last bag, or for an empty mailbag; 1 after a\n"
    "wrong argument list, a mailbag with text but no bag, a file that could\n"
    "not be opened, read or written, a bag cut short, a mailbag, envelope\n"
    "file or log in use by another run, or a termination signal.\n";

// The decode option is a decimal number: leading blanks and a sign are
// allowed, reading stops at the first other character, and no digits at
// all count as 0. Any value but 0 selects keep-encoded mode.
DecodeMode decode_mode(const std::string& option)
{
    return std::strtol(option.c_str(), nullptr, 10) != 0 ? DecodeMode::keep_encoded
                                                         : DecodeMode::decode_all;
}

void failed_write(const std::string& path, int error)
{
    bag::say_write_failure("Failed to write file: ", path, error);
}

// Flushes a file that the run appends to; when a write has failed, the
// file is cut back to the length it had when it was opened, so that it
// holds no half of what was meant for it, and the failure is reported.
bool flush_or_cut_back(bag::OutFile& file, const std::string& path)
{
    if (file.flush())
        return true;
    file.truncate(file.length_at_open());
    failed_write(path, file.error());
    return false;
}

// A message about the mailbag's content, unless a termination signal has
// ended the reading: then the only message is that the run was stopped.
void say_unless_stopped(std::string_view text, const std::string& mailbag)
{
    if (!bag::stop_requested()) {
        bag::say(std::string(text));
        bag::explain(mailbag, "a bag there is cut short: " + std::string(bag::line_text(text)));
    }
}

// What the lines before the first "<START OF BAG>" were: there was such a
// line, or the file ended after nothing but line ends (an empty inbox), or
// after other text.
enum class FirstBag { found, none_in_empty_file, none_in_text };

// Where reading one part of a bag stopped: at the line that ends the part,
// at a "<START OF BAG>" line that cuts the bag short and begins the next,
// or at the end of the mailbag file.
enum class Reached { part_end, next_bag, end_of_file };

// One run over the mailbag file.
class Opener {
public:
    Opener(const std::vector<std::string>& args, int offset, bag::CodecPath codec)
        : bag_path_(args[1]), envelope_path_(args[2]), envelope_dir_(bag::file_folder(args[2])),
          log_path_(envelope_dir_ + "opensack.log"),
          mode_(args.size() > 3 ? decode_mode(args[3]) : DecodeMode::decode_all),
          offset_(offset), codec_(codec)
    {
    }

    int run();

private:
    enum class BagEnd { next, stop_ok, stop_failed, signalled };

    int open_all();
    void remove_new_files();
    FirstBag find_first_bag();
    BagEnd unpack_bag();
    BagEnd unpack_parts();
    Reached write_info_line();
    Reached find_envelopes();
    Reached copy_envelopes();
    Reached unpack_files();
    bool open_log();
    bool lock_outputs();
    int status(int wanted);
    int stopped();

    std::string bag_path_;
    bag::GuardedFile bag_file_ {bag_path_};   // never to be written over
    std::string envelope_path_;
    std::string envelope_dir_;
    std::string log_path_;
    DecodeMode mode_;
    int offset_;
    bag::CodecPath codec_;
    std::optional<bag::XlateTable> table_;
    bag::RunLock bag_lock_;
    bag::RunLock envelope_lock_;
    bag::RunLock log_lock_;
    bag::InFile bag_;
    bag::OutFile log_;
    bag::OutFile envelope_;   // open from a bag's envelope section to its end
    bool log_refused_ = false;
    bool outputs_locked_ = false;
    std::optional<FilesSection> files_;
    bool failed_ = false;
};

int Opener::run()
{
    const int status = open_all();
    if (status != 0)
        remove_new_files();
    return status;
}

// A run that fails leaves no empty envelope file or log that it made
// itself: those it wrote to it has cut back, and an empty new one goes.
void Opener::remove_new_files()
{
    envelope_.close();
    log_.close();
    envelope_lock_.remove_created_if_empty();
    log_lock_.remove_created_if_empty();
}

int Opener::open_all()
{
    if (bag::is_refused_input(bag_path_)) {
        bag::say(bag::not_file_or_pipe(bag_path_));
        bag::explain(bag_path_, bag::kNotFileOrPipe);
        return 1;
    }
    if (const bag::NameFault fault = bag::read_fault(bag_path_); fault != bag::NameFault::none) {
        bag::say(bag::refused_input(bag_path_, bag::fault_reason(fault)));
        bag::explain(bag_path_, bag::fault_reason(fault));
        return 1;
    }
    // A packsack run that appends to the mailbag is waited for, so that
    // every bag read is whole.
    switch (bag_lock_.acquire(bag_path_, bag::LockKind::shared, false)) {
    case bag::LockResult::busy:
        bag::say(bag::in_use_by_another_run(bag_path_));
        bag::explain(bag_path_, bag::kInUseReason);
        return 1;
    case bag::LockResult::stopped:
        return stopped();
    default:
        break;
    }
    // Files left half written by a run that was killed go first.
    bag::remove_stale_temp_files_of_run(envelope_dir_);
    bag_.open(bag_path_, bag::Mode::text);
    if (bag::stop_requested())
        return stopped();
    if (!bag_.is_open()) {
        bag::say(bag::not_valid_input(bag_path_));
        bag::explain(bag_path_, bag::error_text(bag_.error()));
        return 1;
    }
    const FirstBag first = find_first_bag();
    if (first != FirstBag::found) {
        if (bag::stop_requested())
            return stopped();
        // An inbox with nothing in it holds no mail, which is no failure; a
        // file with text but no bag is most likely the wrong file.
        if (first == FirstBag::none_in_text && !bag_.failed()) {
            bag::say("Didn't find <START OF BAG>\n");
            bag::explain(bag_path_, "holds text but no bag; most likely not a mailbag file");
        }
        return status(first == FirstBag::none_in_text ? 1 : 0);
    }
    table_ = bag::xlate_load(support::program_dir() + "opensack.chc");
    files_.emplace(FilesSettings {envelope_dir_, mode_, offset_, table_, codec_});
    files_->protect(bag_path_);
    files_->protect(envelope_path_);

    BagEnd end;
    do {
        end = unpack_bag();
    } while (end == BagEnd::next);
    if (end == BagEnd::signalled || bag::stop_requested())
        return stopped();
    failed_ = failed_ || files_->failed() || end == BagEnd::stop_failed;
    if (log_.is_open() && !flush_or_cut_back(log_, log_path_))
        failed_ = true;
    log_.close();
    return status(failed_ ? 1 : 0);
}

// Reads up to the first "<START OF BAG>" line as skip_to_marker does,
// noting whether anything but line ends came before the file's end.
FirstBag Opener::find_first_bag()
{
    std::string line;
    bool text = false;
    while (bag_.read_line(line, bag::kMarkerLineLimit)) {
        if (line.back() == '\n' && bag::line_is(line, bag::kStartOfBag))
            return FirstBag::found;
        text = text || line != "\n";
    }
    return text ? FirstBag::none_in_text : FirstBag::none_in_empty_file;
}

// The envelope file and the log are appended to, and cut back to their
// length at the open when the run is stopped: a second run appending to
// either at the same time would lose its lines to that cut-back. So each is
// held under an exclusive lock from the first bag to the end of the run,
// the envelope file first, as every run takes them. A name that is the
// mailbag (held already) or the other file needs no lock of its own; an
// envelope file that cannot be opened (a link at its name included) ends
// the run before the log is opened, so the log is then left alone.
bool Opener::lock_outputs()
{
    if (outputs_locked_)
        return true;
    // A name that is refused for what stands there is neither locked nor
    // made: its open reports it.
    const auto lock = [&](bag::RunLock& held, const std::string& path) {
        if (bag::append_fault(path) != bag::NameFault::none)
            return bag::LockResult::no_file;
        const bag::LockResult result = held.acquire(path, bag::LockKind::exclusive, true);
        if (result == bag::LockResult::busy) {
            bag::say(bag::in_use_by_another_run(path));
            bag::explain(path, bag::kInUseReason);
        }
        return result;
    };
    bag::LockResult envelope = bag::LockResult::locked;
    if (!bag::same_file(envelope_path_, bag_path_))
        envelope = lock(envelope_lock_, envelope_path_);
    if (envelope == bag::LockResult::busy || envelope == bag::LockResult::stopped)
        return false;
    if (envelope != bag::LockResult::no_file && !bag::same_file(log_path_, bag_path_) &&
        !bag::same_file(log_path_, envelope_path_)) {
        const bag::LockResult log = lock(log_lock_, log_path_);
        if (log == bag::LockResult::busy || log == bag::LockResult::stopped)
            return false;
    }
    outputs_locked_ = true;
    return true;
}

// The exit status: 1 after anything lost, and after a mailbag file that
// could not be read to its end, whose bags after the failure were never
// seen.
int Opener::status(int wanted)
{
    if (bag_.failed()) {
        bag::say(bag::could_not_be_read(bag_path_, bag_.error()));
        bag::explain(bag_path_, bag::error_text(bag_.error()));
        return 1;
    }
    return wanted;
}

// After a termination signal: the envelope file loses the lines of the bag
// being read (those of the bags before it stay, with their files), the
// log loses what this run appended to it, a carried file or info file not
// yet in place is removed, and the run ends with the stopped status. Files
// already put in place are complete and stay.
int Opener::stopped()
{
    for (bag::OutFile* file : {&envelope_, &log_}) {
        if (file->is_open())
            file->truncate(file->length_at_open());
        file->close();
    }
    files_.reset();
    bag::remove_own_temp_files();
    bag::say(bag::kStoppedMessage);
    bag::explain("", bag::kStoppedReason);
    return bag::kStoppedStatus;
}

// One bag, from its info line on. A bag cut short by the next one's
// "<START OF BAG>" is reported, and the next one is unpacked all the same.
// The envelope file is closed once the bag is over; after a signal,
// stopped() cuts it back first.
Opener::BagEnd Opener::unpack_bag()
{
    const BagEnd end = unpack_parts();
    if (end != BagEnd::signalled)
        envelope_.close();
    return end;
}

Opener::BagEnd Opener::unpack_parts()
{
    for (Reached (Opener::*part)() :
         {&Opener::write_info_line, &Opener::copy_envelopes, &Opener::unpack_files}) {
        const Reached reached = (this->*part)();
        if (bag::stop_requested())
            return BagEnd::signalled;
        if (reached == Reached::next_bag) {
            failed_ = true;
            return BagEnd::next;
        }
        if (reached == Reached::end_of_file)
            return BagEnd::stop_failed;
    }
    return bag::skip_to_marker(bag_, bag::kStartOfBag) ? BagEnd::next : BagEnd::stop_ok;
}

// "uxed.txt" in the current directory gets the info line as read, line end
// included; after a run it holds the last bag's.
Reached Opener::write_info_line()
{
    // The info line is free text, also when it reads "<START OF BAG>": the
    // writer puts it right after that marker, in the same write.
    std::string line;
    const bool got = bag::read_info_line(bag_, line);
    if (bag::stop_requested())
        return Reached::end_of_file;   // uxed.txt keeps the last whole line
    // Neither this file nor the envelope file may be the mailbag being read.
    bag::ReplacedFile info;
    if (bag_file_.is(std::string(kInfoFile))) {
        bag::say("Failed to open uxed.txt...\n");
        bag::explain(kInfoFile, "is the mailbag being read");
        return Reached::end_of_file;
    }
    if (!info.open(kInfoFile, bag::Mode::text)) {
        bag::say("Failed to open uxed.txt...\n");
        bag::explain(kInfoFile, info.reason());
        return Reached::end_of_file;
    }
    // The locks come before anything is put in place, so that a run that
    // gives up waiting for them has changed nothing.
    if (!lock_outputs()) {
        info.discard();
        failed_ = true;
        return Reached::end_of_file;
    }
    if (got)
        info.out().write(line);
    if (!info.commit()) {
        failed_write(kInfoFile, info.error());
        failed_ = true;
    }
    files_->protect_info_file(kInfoFile);
    return Reached::part_end;
}

// The lines up to "<START OF ENVELOPES>" are skipped.
Reached Opener::find_envelopes()
{
    std::string line;
    while (bag_.read_line(line, bag::kMarkerLineLimit)) {
        if (line.back() == '\n' && bag::line_is(line, bag::kStartOfEnvelopes))
            return Reached::part_end;
        if (bag::line_is(line, bag::kStartOfBag)) {
            say_unless_stopped("Didn't find <START OF FILES>\n", bag_path_);
            return Reached::next_bag;
        }
    }
    say_unless_stopped("Didn't find <START OF ENVELOPES>\n", bag_path_);
    return Reached::end_of_file;
}

// The log is opened with the first bag, and tried again with each later
// one when it could not be opened. A name refused for what stands there (a
// symbolic link, another user's file in a shared folder, no regular file)
// is reported once; other failures leave the run without a log, silently.
bool Opener::open_log()
{
    if (log_.is_open() || log_refused_)
        return log_.is_open();
    bag::NameFault fault = bag::append_fault(log_path_);
    if (fault == bag::NameFault::none)
        fault = bag::open_appended(log_, log_path_, bag::Mode::text);
    if (log_.is_open()) {
        files_->protect(log_path_);
    } else if (fault != bag::NameFault::none || log_.error() == ELOOP) {
        bag::say_open_failure("Failed to open log file: ", log_path_, fault, log_.error());
        log_refused_ = true;
        failed_ = true;
    }
    return log_.is_open();
}

// The envelope section, after the lines up to "<START OF ENVELOPES>",
// goes through the table into the envelope file, its "SUBJECT:" and
// "FROM:" lines also into the log.
Reached Opener::copy_envelopes()
{
    bag::OutFile& envelope = envelope_;
    const std::string_view what = "Failed to open envelope file: ";
    if (bag_file_.is(envelope_path_)) {
        bag::say(std::string(what) + bag::shown(envelope_path_) + "\n");
        bag::explain(envelope_path_, "is the mailbag being read");
        return Reached::end_of_file;
    }
    bag::NameFault fault = bag::append_fault(envelope_path_);
    if (fault == bag::NameFault::none)
        fault = bag::open_appended(envelope, envelope_path_, bag::Mode::text);
    if (!envelope.is_open()) {
        bag::say_open_failure(what, envelope_path_, fault, envelope.error());
        return Reached::end_of_file;
    }
    if (open_log())
        log_.write("Mailbag unpacked on: " + bag::date_text());
    Reached reached = find_envelopes();
    if (reached != Reached::part_end)
        return reached;

    // A line longer than a piece is read in pieces; only a piece that
    // begins a line can be a marker or begin a logged line, so that text
    // inside a long line (which packsack writes whole) cannot end the
    // section or the bag, and a logged line reaches the log whole.
    std::string line;
    bool line_start = true;
    bool logged = false;
    bag_.read_line(line, bag::kEnvelopeLineLimit);
    while (!line_start || !bag::line_is(line, bag::kStartOfFiles)) {
        if (line_start && bag::line_is(line, bag::kStartOfBag)) {
            say_unless_stopped("Didn't find <START OF FILES>\n", bag_path_);
            reached = Reached::next_bag;
            break;
        }
        const bool ends = line.ends_with('\n');
        bag::xlate_apply(table_, line);
        if (line_start)
            logged = line.starts_with(bag::kSubjectPrefix) || line.starts_with(bag::kFromPrefix);
        if (log_.is_open() && logged)
            log_.write(line);
        if (!line.empty())
            envelope.write(line);
        line_start = ends;
        if (!bag_.read_line(line, bag::kEnvelopeLineLimit)) {
            say_unless_stopped("Didn't find <START OF FILES>\n", bag_path_);
            reached = Reached::end_of_file;
            break;
        }
    }
    // A section that a termination signal cut leaves no line of it.
    // The file stays open until the bag's files are in, so that a signal
    // before then can still take the bag's lines out again.
    if (bag::stop_requested())
        envelope.truncate(envelope.length_at_open());
    else if (!flush_or_cut_back(envelope, envelope_path_))
        failed_ = true;
    return reached;
}

Reached Opener::unpack_files()
{
    // Lines are looked at where they lie in the mailbag's buffer whenever
    // they can be: the files section is most of a bag.
    std::string spare;
    std::string_view line;
    Reached reached = Reached::end_of_file;
    for (;;) {
        // Stretches of plain data lines go to the decoder in one call each.
        const unsigned char* lines = nullptr;
        const std::size_t found = bag_.data_lines_in_place(lines);
        const std::size_t taken = found > 0 ? files_->handle_data_lines(lines, found) : 0;
        bag_.skip_data_lines(taken);
        if (taken > 0)
            continue;
        if (!bag_.read_line(line, spare, bag::kEnvelopeLineLimit))
            break;
        if (bag::line_is(line, bag::kEndOfBag)) {
            reached = Reached::part_end;
            break;
        }
        if (bag::line_is(line, bag::kStartOfBag)) {
            reached = Reached::next_bag;
            break;
        }
        files_->handle(line);
    }
    // A file that a termination signal cut is not finished: the run removes
    // it on the way out.
    if (bag::stop_requested())
        return Reached::end_of_file;
    files_->end_bag();
    if (reached != Reached::part_end)
        say_unless_stopped("Didn't find <END OF BAG>\n", bag_path_);
    return reached;
}

} // namespace

int run(const std::vector<std::string>& args, bag::CodecPath codec)
{
    if (const std::optional<int> status = support::standard_option(args, "opensack", kHelp))
        return *status;
    bag::set_program_name("opensack");
    bag::install_stop_signals(bag::StopMode::at_checks);
    // More than four arguments are refused like too few: a key with a blank
    // in it, split by the shell, must not decode silently with a wrong key.
    if (args.size() < 3 || args.size() > 5) {
        bag::say(bag::usage_text(args.empty() ? std::string("opensack") : args[0], kSynopsis));
        bag::explain("", bag::wrong_argument_count(args.size(), "2 to 4"));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    return Opener(args, *offset, codec).run();
}

} // namespace opensack
