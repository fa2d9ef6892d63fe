// The steps of one opensack run: arguments, then for every bag of the
// mailbag file its info line into "uxed.txt", its envelope lines into the
// envelope file and the log, and its files section.
#include "opensack.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "bag/console.h"
#include "bag/dos_file.h"
#include "bag/envelope.h"
#include "bag/file_id.h"
#include "bag/host_path.h"
#include "bag/key.h"
#include "bag/log.h"
#include "bag/path.h"
#include "bag/replaced_file.h"
#include "bag/temp_files.h"
#include "bag/xlate.h"
#include "files_section.h"

namespace opensack {

namespace {

constexpr const char* kInfoFile = "uxed.txt";

std::string usage(const std::string& program)
{
    return "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + program +
           "  <input file> <output file> [0/1 decode option] [optional key] \"\n";
}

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

// Where reading one part of a bag stopped: at the line that ends the part,
// at a "<START OF BAG>" line that cuts the bag short and begins the next,
// or at the end of the mailbag file.
enum class Reached { part_end, next_bag, end_of_file };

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
    Reached write_info_line();
    Reached find_envelopes();
    Reached copy_envelopes();
    Reached unpack_files();
    bool open_log();
    int status(int wanted);

    std::string bag_path_;
    bag::GuardedFile bag_file_ {bag_path_};   // never to be written over
    std::string envelope_path_;
    std::string envelope_dir_;
    std::string log_path_;
    DecodeMode mode_;
    int offset_;
    std::optional<bag::XlateTable> table_;
    bag::InFile bag_;
    bag::OutFile log_;
    bool log_refused_ = false;
    std::optional<FilesSection> files_;
    bool failed_ = false;
};

int Opener::run()
{
    // Files left half written by a run that was killed go first.
    bag::remove_stale_temp_files(envelope_dir_);
    bag::remove_stale_temp_files("");
    bag_.open(bag_path_, bag::Mode::text);
    if (!bag_.is_open()) {
        bag::say("\n " + bag_path_ + " IS NOT A VALID INPUT FILE \n");
        return 1;
    }
    if (!bag::skip_to_marker(bag_, bag::kStartOfBag)) {
        if (!bag_.failed())
            bag::say("Didn't find <START OF BAG>\n");
        return status(1);
    }
    table_ = bag::xlate_load(bag::program_dir() + "opensack.chc");
    files_.emplace(FilesSettings {envelope_dir_, mode_, offset_, table_});
    files_->protect(bag_path_);
    files_->protect(envelope_path_);

    BagEnd end;
    do {
        end = unpack_bag();
    } while (end == BagEnd::next);
    failed_ = failed_ || files_->failed() || end == BagEnd::stop_failed;
    if (log_.is_open() && !flush_or_cut_back(log_, log_path_))
        failed_ = true;
    log_.close();
    return status(failed_ ? 1 : 0);
}

// The exit status: 1 after anything lost, and after a mailbag file that
// could not be read to its end, whose bags after the failure were never
// seen.
int Opener::status(int wanted)
{
    if (bag_.failed()) {
        bag::say("\n " + bag_path_ + " COULD NOT BE READ (" + bag::error_text(bag_.error()) + ") \n");
        return 1;
    }
    return wanted;
}

// One bag, from its info line on. A bag cut short by the next one's
// "<START OF BAG>" is reported, and the next one is unpacked all the same.
Opener::BagEnd Opener::unpack_bag()
{
    for (Reached (Opener::*part)() :
         {&Opener::write_info_line, &Opener::copy_envelopes, &Opener::unpack_files}) {
        const Reached reached = (this->*part)();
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
    const bool got = bag_.read_line(line, bag::kMarkerLineLimit);
    // Neither this file nor the envelope file may be the mailbag being read.
    bag::ReplacedFile info;
    if (bag_file_.is(std::string(kInfoFile)) || !info.open(kInfoFile, bag::Mode::text)) {
        bag::say("Failed to open uxed.txt...\n");
        return Reached::end_of_file;
    }
    if (got)
        info.out().write(line);
    if (!info.commit()) {
        say_write_failure(kInfoFile, info.error());
        failed_ = true;
    }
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
            bag::say("Didn't find <START OF FILES>\n");
            return Reached::next_bag;
        }
    }
    bag::say("Didn't find <START OF ENVELOPES>\n");
    return Reached::end_of_file;
}

// The log is opened with the first bag, and tried again with each later
// one when it could not be opened. A symbolic link at its name is refused
// and reported once; other failures leave the run without a log, silently.
bool Opener::open_log()
{
    if (log_.is_open() || log_refused_)
        return log_.is_open();
    log_ = bag::open_log(envelope_dir_, "opensack.log");
    if (log_.is_open()) {
        files_->protect(log_path_);
    } else if (log_.error() == ELOOP) {
        bag::say("Failed to open log file: " + log_path_ + " (" + bag::error_text(ELOOP) + ")\n");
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
    bag::OutFile envelope;
    if (bag_file_.is(envelope_path_) ||
        !envelope.open(envelope_path_, bag::Mode::text, bag::Disposition::append)) {
        const std::string why = envelope.error() == ELOOP ? " (" + bag::error_text(ELOOP) + ")" : "";
        bag::say("Failed to open envelope file: " + envelope_path_ + why + "\n");
        return Reached::end_of_file;
    }
    if (open_log())
        log_.write("Mailbag unpacked on: " + bag::date_text());
    Reached reached = find_envelopes();
    if (reached != Reached::part_end)
        return reached;

    std::string line;
    bag_.read_line(line, bag::kEnvelopeLineLimit);
    while (!bag::line_is(line, bag::kStartOfFiles)) {
        if (bag::line_is(line, bag::kStartOfBag)) {
            bag::say("Didn't find <START OF FILES>\n");
            reached = Reached::next_bag;
            break;
        }
        bag::xlate_apply(table_, line);
        if (log_.is_open() &&
            (line.starts_with(bag::kSubjectPrefix) || line.starts_with(bag::kFromPrefix)))
            log_.write(line);
        if (!line.empty())
            envelope.write(line);
        if (!bag_.read_line(line, bag::kEnvelopeLineLimit)) {
            bag::say("Didn't find <START OF FILES>\n");
            reached = Reached::end_of_file;
            break;
        }
    }
    if (!flush_or_cut_back(envelope, envelope_path_))
        failed_ = true;
    envelope.close();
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
    files_->end_bag();
    if (reached != Reached::part_end)
        bag::say("Didn't find <END OF BAG>\n");
    return reached;
}

} // namespace

int run(const std::vector<std::string>& args)
{
    // More than four arguments are refused like too few: a key with a blank
    // in it, split by the shell, must not decode silently with a wrong key.
    if (args.size() < 3 || args.size() > 5) {
        bag::say(usage(args.empty() ? std::string("opensack") : args[0]));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    return Opener(args, *offset).run();
}

} // namespace opensack
