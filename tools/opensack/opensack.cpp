// The steps of one opensack run: arguments, then for every bag of the
// mailbag file its info line into "uxed.txt", its envelope lines into the
// envelope file and the log, and its files section.
#include "opensack.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "bag/console.h"
#include "bag/dos_file.h"
#include "bag/envelope.h"
#include "bag/file_id.h"
#include "bag/host_path.h"
#include "bag/input_kind.h"
#include "bag/key.h"
#include "bag/log.h"
#include "bag/messages.h"
#include "bag/path.h"
#include "bag/run_lock.h"
#include "bag/stop_signals.h"
#include "bag/xlate.h"
#include "files_section.h"
#include "replaced_file.h"
#include "support/standard_options.h"

namespace opensack {

namespace {

constexpr const char* kInfoFile = "uxed.txt";

constexpr std::string_view kSynopsis = "<input file> <output file> [0/1 decode option] [optional key] ";

constexpr std::string_view kHelp =
    "Usage: opensack mailbag-file envelope-file [decode-option] [key]\n"
    "\n"
    "Unpacks every bag of the mailbag file: its info line into uxed.txt in the\n"
    "current directory, its envelope lines through the table opensack.chc\n"
    "onto the end of the envelope file, and its carried files into the\n"
    "envelope file's directory, decoded with the key's character offset. A\n"
    "decode option other than 0 keeps every file but the body encoded, as a\n"
    "fragment that packsack can pass on. Subjects and senders are logged in\n"
    "opensack.log beside the envelope file. The mailbag is read under a\n"
    "shared lock, so a packsack run appending to it is waited for up to 30\n"
    "seconds (MAILBAG_LOCK_WAIT seconds when set).\n"
    "\n"
    "Exit status: 0 after the last bag; 1 after a wrong argument list, a file\n"
    "that could not be opened, read or written, a bag cut short, a mailbag\n"
    "in use by another run, or a termination signal.\n";

// The decode option is a decimal number: leading blanks and a sign are
// allowed, reading stops at the first other character, and no digits at
// all count as 0. Any value but 0 selects keep-encoded mode.
DecodeMode decode_mode(const std::string& option)
{
    return std::strtol(option.c_str(), nullptr, 10) != 0 ? DecodeMode::keep_encoded
                                                         : DecodeMode::decode_all;
}

void say_write_failure(const std::string& path, int error)
{
    bag::say("Failed to write file: " + path + " (" + bag::error_text(error) + ")\n");
}

// Flushes a file that the run appends to; when a write has failed, the
// file is cut back to the length it had when it was opened, so that it
// holds no half of what was meant for it, and the failure is reported.
bool flush_or_cut_back(bag::OutFile& file, const std::string& path)
{
    if (file.flush())
        return true;
    file.truncate(file.length_at_open());
    say_write_failure(path, file.error());
    return false;
}

// One run over the mailbag file.
class Opener {
public:
    Opener(const std::vector<std::string>& args, int offset)
        : bag_path_(args[1]), envelope_path_(args[2]), envelope_dir_(bag::command_path_dir(args[2])),
          log_path_(envelope_dir_ + "opensack.log"),
          mode_(args.size() > 3 ? decode_mode(args[3]) : DecodeMode::decode_all),
          offset_(offset)
    {
    }

    int run();

private:
    enum class BagEnd { next, stop_ok, stop_failed };

    BagEnd unpack_bag();
    bool write_info_line();
    bool copy_envelopes();
    bool unpack_files();
    int status(int wanted);

    std::string bag_path_;
    bag::GuardedFile bag_file_ {bag_path_};   // never to be written over
    std::string envelope_path_;
    std::string envelope_dir_;
    std::string log_path_;
    DecodeMode mode_;
    int offset_;
    std::optional<bag::XlateTable> table_;
    bag::RunLock bag_lock_;
    bag::InFile bag_;
    bag::OutFile log_;
    std::optional<FilesSection> files_;
    bool write_failed_ = false;
};

int Opener::run()
{
    if (bag::is_refused_input(bag_path_)) {
        bag::say(bag::not_file_or_pipe(bag_path_));
        return 1;
    }
    // A packsack run that appends to the mailbag is waited for, so that
    // every bag read is whole.
    if (bag_lock_.acquire(bag_path_, bag::LockKind::shared, false) == bag::LockResult::busy) {
        bag::say(bag::in_use_by_another_run(bag_path_));
        return 1;
    }
    bag_.open(bag_path_, bag::Mode::text);
    if (!bag_.is_open()) {
        bag::say(bag::not_valid_input(bag_path_));
        return 1;
    }
    if (!bag::skip_to_marker(bag_, bag::kStartOfBag))
        return status(0);
    table_ = bag::xlate_load(bag::program_dir() + "opensack.chc");
    files_.emplace(FilesSettings {envelope_dir_, mode_, offset_, table_});
    files_->protect(bag_path_);
    files_->protect(envelope_path_);

    int result = 0;
    for (;;) {
        const BagEnd end = unpack_bag();
        write_failed_ = write_failed_ || files_->write_failed();
        if (end != BagEnd::next) {
            result = end == BagEnd::stop_ok ? 0 : 1;
            break;
        }
    }
    if (log_.is_open() && !flush_or_cut_back(log_, log_path_))
        write_failed_ = true;
    log_.close();
    return status(result);
}

// The exit status: 1 after any write that failed, and after a mailbag file
// that could not be read to its end, whose bags after the failure were
// never seen.
int Opener::status(int wanted)
{
    if (bag_.failed()) {
        bag::say(bag::could_not_be_read(bag_path_, bag_.error()));
        return 1;
    }
    return write_failed_ ? 1 : wanted;
}

Opener::BagEnd Opener::unpack_bag()
{
    if (!write_info_line())
        return BagEnd::stop_failed;
    if (!copy_envelopes())
        return BagEnd::stop_failed;
    if (!unpack_files())
        return BagEnd::stop_failed;
    return bag::skip_to_marker(bag_, bag::kStartOfBag) ? BagEnd::next : BagEnd::stop_ok;
}

// "uxed.txt" in the current directory gets the info line as read, line end
// included; after a run it holds the last bag's.
bool Opener::write_info_line()
{
    // Neither this file nor the envelope file may be the mailbag being read.
    ReplacedFile info;
    if (bag_file_.is(std::string(kInfoFile)) || !info.open(kInfoFile, bag::Mode::text)) {
        bag::say("Failed to open uxed.txt...\n");
        return false;
    }
    std::string line;
    if (bag_.read_line(line, bag::kMarkerLineLimit))
        info.out().write(line);
    if (!info.commit()) {
        say_write_failure(kInfoFile, info.error());
        write_failed_ = true;
    }
    return true;
}

// The envelope section goes through the table into the envelope file, its
// "SUBJECT:" and "FROM:" lines also into the log.
bool Opener::copy_envelopes()
{
    bag::OutFile envelope;
    if (bag_file_.is(envelope_path_) ||
        !envelope.open(envelope_path_, bag::Mode::text, bag::Disposition::append)) {
        bag::say("Failed to open envelope file: " + envelope_path_ + "\n");
        return false;
    }
    if (!log_.is_open()) {
        // Without a log the run goes on, and tries again with the next bag.
        log_ = bag::open_log(envelope_dir_, "opensack.log");
        if (log_.is_open())
            files_->protect(log_path_);
    }
    if (log_.is_open())
        log_.write("Mailbag unpacked on: " + bag::date_text());
    if (!bag::skip_to_marker(bag_, bag::kStartOfEnvelopes))
        return false;

    std::string line;
    bag_.read_line(line, bag::kEnvelopeLineLimit);
    bool complete = true;
    while (!bag::line_is(line, bag::kStartOfFiles)) {
        bag::xlate_apply(table_, line);
        if (log_.is_open() &&
            (line.starts_with(bag::kSubjectPrefix) || line.starts_with(bag::kFromPrefix)))
            log_.write(line);
        if (!line.empty())
            envelope.write(line);
        if (!bag_.read_line(line, bag::kEnvelopeLineLimit)) {
            bag::say("Didn't find <START OF FILES>\n");
            complete = false;
            break;
        }
    }
    if (!flush_or_cut_back(envelope, envelope_path_))
        write_failed_ = true;
    envelope.close();
    return complete;
}

bool Opener::unpack_files()
{
    // Lines are looked at where they lie in the mailbag's buffer whenever
    // they can be: the files section is most of a bag.
    std::string spare;
    std::string_view line;
    bool complete = bag_.read_line(line, spare, bag::kEnvelopeLineLimit);
    while (complete && !bag::line_is(line, bag::kEndOfBag)) {
        files_->handle(line);
        complete = bag_.read_line(line, spare, bag::kEnvelopeLineLimit);
    }
    files_->end_bag();
    if (!complete)
        bag::say("Didn't find <END OF BAG>\n");
    return complete;
}

} // namespace

int run(const std::vector<std::string>& args)
{
    if (const std::optional<int> status = support::standard_option(args, "opensack", kHelp))
        return *status;
    bag::install_stop_signals(bag::StopMode::at_once);
    // More than four arguments are refused like too few: a key with a blank
    // in it, split by the shell, must not decode silently with a wrong key.
    if (args.size() < 3 || args.size() > 5) {
        bag::say(bag::usage_text(args.empty() ? std::string("opensack") : args[0], kSynopsis));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    return Opener(args, *offset).run();
}

} // namespace opensack
