// The steps of one packsack run: arguments, the envelope list, the mailbag
// file and the log, the bag's lines in order, and a way back when a write
// fails.
#include "packsack.h"

#include <limits>
#include <optional>

#include "bag/bag_tail.h"
#include "bag/console.h"
#include "bag/dos_file.h"
#include "bag/envelope.h"
#include "bag/host_path.h"
#include "bag/key.h"
#include "bag/log.h"
#include "bag/path.h"
#include "bag/xlate.h"
#include "sections.h"

namespace packsack {

namespace {

std::string usage(const std::string& program)
{
    return "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + program +
           "  <uxed info> <input file> <output file> [optional key] \"\n";
}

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

// Copies the envelope list into the bag, line by line through the table,
// collecting the entries and logging the subjects. A line is the text
// before each LF, taken whole whatever its length; text after the last LF
// is no line.
bag::EntryList copy_envelopes(bag::InFile& list, bag::OutFile& bag, bag::OutFile& log,
                              const std::optional<bag::XlateTable>& table)
{
    bag::EntryList entries;
    std::string line;
    while (list.read_line(line, std::numeric_limits<std::size_t>::max())) {
        if (line.back() != '\n')
            break;
        line.pop_back();
        bag::xlate_apply(table, line);
        bag.write(line);
        bag.put('\n');
        if (bag::is_entry(line))
            entries.add(line);
        if (line.starts_with(bag::kSubjectPrefix)) {
            log.write(line);
            log.put('\n');
        }
    }
    return entries;
}

std::string write_failure(std::string_view what, const std::string& path, int error)
{
    return "\n" + std::string(what) + path + " (" + bag::error_text(error) + ")\n";
}

} // namespace

int run(const std::vector<std::string>& args)
{
    if (args.size() != 4 && args.size() != 5) {
        bag::say(usage(args.empty() ? std::string("packsack") : args[0]));
        return 1;
    }
    const std::optional<int> offset = bag::offset_from_arguments(args, 4);
    if (!offset)
        return 1;
    const std::string& list_path = args[2];
    const std::string& bag_path = args[3];

    bag::InFile list(list_path, bag::Mode::text);
    if (!list.is_open()) {
        bag::say("\n " + list_path + " IS NOT A VALID INPUT FILE \n");
        return 1;
    }
    // A mailbag that is the list itself would be read while it grows.
    bag::OutFile bag;
    if (bag::same_file(list_path, bag_path) ||
        !bag.open(bag_path, bag::Mode::text, bag::Disposition::append)) {
        bag::say("\n BAD OPEN OF OUTPUT FILE " + bag_path + "\n");
        return 1;
    }
    const bag::BagTail tail = bag::read_bag_tail(bag_path);
    if (tail.last_bag_cut)
        bag::say("The last bag in " + bag_path + " was cut short; the new bag follows it.\n");
    if (tail.ends_inside_line)
        bag.write("\n");   // "<START OF BAG>" must stand on a line of its own
    const std::optional<bag::XlateTable> table = bag::xlate_load(bag::program_dir() + "packsack.chc");
    const std::string list_dir = bag::command_path_dir(list_path);
    const std::string log_path = list_dir + "packsack.log";
    bag::OutFile log = bag::open_log(list_dir, "packsack.log");
    if (!log.is_open()) {
        bag::say("\nBAD OPEN OF LOG FILE " + log_path + "\n");
        return 1;
    }
    log.write("Mailbag built on: " + bag::date_text());

    bag.write(std::string(bag::kStartOfBag) + "\n");
    bag.write(info_line(args[1]) + "\n");
    bag.write(std::string(bag::kStartOfEnvelopes) + "\n");
    bag::EntryList entries = copy_envelopes(list, bag, log, table);
    // A list that could not be read to its end would leave the bag without
    // the envelope lines and files after the failure.
    bool complete = !list.failed();
    if (!complete)
        bag::say("\n " + list_path + " COULD NOT BE READ (" + bag::error_text(list.error()) + ") \n");
    list.close();
    bag.write(std::string(bag::kStartOfFiles) + "\n");

    SectionWriter sections({list_dir, bag_path, *offset, &table});
    while (complete && !entries.empty() && !bag.failed())
        complete = sections.write(bag, entries.take());
    bag.write(std::string(bag::kEndOfBag) + "\n");

    // Both files are flushed before either is closed, so that a failed
    // write to either still finds both open to be cut back: a run that does
    // not end with 0 leaves no part of a bag, and no log lines for it.
    const bool log_ok = log.flush();
    const bool bag_ok = bag.flush();
    if (!complete || !log_ok || !bag_ok) {
        bag.truncate(bag.length_at_open());
        log.truncate(log.length_at_open());
        if (!bag_ok)
            bag::say(write_failure(" BAD WRITE OF OUTPUT FILE ", bag_path, bag.error()));
        if (!log_ok)
            bag::say(write_failure("BAD WRITE OF LOG FILE ", log_path, log.error()));
        return 1;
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
