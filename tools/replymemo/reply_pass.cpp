// The envelope pass of replymemo.
//
// Lines are read in pieces of at most 199 characters. Only the first piece
// of a line is tested, and the rest of the line follows it: a line that is
// kept or turned into the sender's reaches the reply whole, a line that is
// dropped goes whole, and text inside a long line (which opensack writes
// whole) is never taken for a line of its own. A body entry is read whole,
// so that its memo replaces the file it names. A line without a line end at
// the end of the input is not taken; when it is longer than a piece, only
// its last piece is dropped, since the pieces before it were taken while
// more of the input followed.
#include "tools/replymemo/reply_pass.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/shared_folder.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "tools/replymemo/memo.h"

namespace replymemo {

namespace {

// The text of a line that begins with a prefix of `prefix_size` characters,
// from the second character after the prefix on: the first one is the blank
// that normally follows the colon. When the character after the prefix is
// the line end itself, the text is that line end, so that an empty subject
// or replier still ends its line.
std::string text_after(std::string_view line, std::size_t prefix_size)
{
    if (line.size() > prefix_size && line[prefix_size] == '\n')
        return "\n";
    if (line.size() <= prefix_size + 1)
        return {};
    return std::string(line.substr(prefix_size + 1));
}

// The text with a line end, which the first piece of a long line lacks:
// in the memo head, the subject and the replier end their lines.
std::string ended(std::string text)
{
    if (!text.empty() && !text.ends_with('\n'))
        text.push_back('\n');
    return text;
}

// Reads the rest of a line whose first piece is `line` onto it, up to
// `limit` characters; false when the line is longer, or the input ends
// before its line end.
bool read_rest_of_line(bag::InFile& in, std::string& line, std::size_t limit)
{
    std::string piece;
    while (!line.ends_with('\n') && line.size() <= limit && in.read_line(piece, bag::kEnvelopeLineLimit))
        line += piece;
    return line.ends_with('\n') && line.size() <= limit + 1;
}

} // namespace

ReplyPass::ReplyPass(std::string body_dir, std::vector<std::string> files_in_use)
    : body_dir_(std::move(body_dir)), files_in_use_(std::move(files_in_use))
{
}

std::optional<std::string> ReplyPass::take(const std::string& line)
{
    std::string_view text = line;
    if (text.starts_with(bag::kEndOfMessage)) {
        subject_.clear();
        replier_.clear();
        first_to_seen_ = false;
        return line;
    }
    if (text.starts_with(bag::kFromPrefix))
        return std::nullopt;
    if (text.starts_with(bag::kSubjectPrefix)) {
        subject_ = ended(text_after(text, bag::kSubjectPrefix.size()));
        return line;
    }
    if (text.starts_with(bag::kBodyPrefix)) {
        if (!make_memo(body_dir_ + bag::path_tail(text), replier_, subject_, files_in_use_))
            memo_lost_ = true;
        return line;
    }
    if (text.starts_with(bag::kToPrefix)) {
        if (first_to_seen_)
            return std::nullopt;
        first_to_seen_ = true;
        const std::string replier = text_after(text, bag::kToPrefix.size());
        replier_ = ended(replier);
        return std::string(bag::kFromPrefix) + replier;
    }
    if (text.starts_with(bag::kCcPrefix) || text.starts_with(bag::kBccPrefix))
        return std::nullopt;
    return line;
}

namespace {

// An output that cannot be opened: the message, the note on what stood at
// its name when it was refused for that, and the reason.
int output_refused(const std::string& output_path, bag::NameFault fault, int error)
{
    bag::say("\n " + bag::shown(output_path) + " IS NOT A VALID OUTPUT FILE \n");
    if (fault != bag::NameFault::none)
        bag::say(" " + bag::shown(output_path) + ": " + bag::fault_reason(fault) + "\n");
    else if (error == ELOOP)
        bag::say(" " + bag::shown(output_path) + ": " + bag::error_text(ELOOP) + "\n");
    bag::explain(output_path, bag::open_reason(fault, error));
    return 1;
}

} // namespace

int run(const std::string& input_path, const std::string& output_path)
{
    bag::RunLock reply_lock;
    const int status = reply(input_path, output_path, reply_lock);
    // A failed run leaves no empty reply that it made itself.
    if (status != 0)
        reply_lock.remove_created_if_empty();
    return status;
}

int reply(const std::string& input_path, const std::string& output_path, bag::RunLock& reply_lock)
{
    // Files left half written by a run that was killed go first.
    const std::string body_dir = bag::command_path_dir(input_path);
    bag::remove_stale_temp_files_of_run(body_dir);
    if (const bag::NameFault fault = bag::read_fault(input_path); fault != bag::NameFault::none) {
        bag::say(bag::refused_input(input_path, bag::fault_reason(fault)));
        bag::explain(input_path, bag::fault_reason(fault));
        return 1;
    }
    bag::InFile in(input_path, bag::Mode::text);
    if (!in.is_open()) {
        bag::say(bag::not_valid_input(input_path));
        bag::explain(input_path, bag::error_text(in.error()));
        return 1;
    }
    // Appending to the file that is being read would feed the reply lines
    // back into the pass without end. The reply is cut back to its length
    // at the open when the run stops, so runs from other directories that
    // append to it take turns: none can lose its lines to another's cut-back.
    if (bag::same_file(input_path, output_path)) {
        bag::say("\n " + bag::shown(output_path) + " IS NOT A VALID OUTPUT FILE \n");
        bag::explain(output_path, "is the input itself, which would grow while it is read");
        return 1;
    }
    // What stands at the name is looked at before the lock makes the file.
    if (const bag::NameFault fault = bag::append_fault(output_path); fault != bag::NameFault::none)
        return output_refused(output_path, fault, 0);
    if (!bag::lock_for_append(reply_lock, output_path))
        return 1;
    bag::OutFile out;
    if (const bag::NameFault fault = bag::open_appended(out, output_path, bag::Mode::text); !out.is_open())
        return output_refused(output_path, fault, out.error());

    ReplyPass pass(body_dir, {input_path, output_path});
    std::string line;
    bool line_start = true;
    bool keep_rest = true;   // the rest of the line goes where its start went
    while (in.read_line(line, bag::kEnvelopeLineLimit) && !bag::stop_requested()) {
        if (line.back() != '\n' && in.at_end())
            break;
        if (line_start && line.starts_with(bag::kBodyPrefix) && !line.ends_with('\n') &&
            !read_rest_of_line(in, line, bag::kEntryLineLimit)) {
            // Longer than any path, the line names no body and is kept as it
            // is; one that the input's end cuts off is not taken.
            if (!line.ends_with('\n') && in.at_end())
                break;
            out.write(line);
            keep_rest = true;
            line_start = line.ends_with('\n');
            continue;
        }
        if (!line_start) {
            if (keep_rest)
                out.write(line);
        } else if (auto reply = pass.take(line)) {
            out.write(*reply);
            keep_rest = true;
        } else {
            keep_rest = false;
        }
        line_start = line.ends_with('\n');
    }
    if (bag::stop_requested()) {
        // The reply loses every line of this run; memos already put in
        // place are whole and stay, the one being made goes.
        out.truncate(out.length_at_open());
        out.close();
        bag::remove_own_temp_files();
        bag::say(bag::kStoppedMessage);
        bag::explain("", bag::kStoppedReason);
        return bag::kStoppedStatus;
    }

    int status = 0;
    if (in.failed()) {
        bag::say(bag::could_not_be_read(input_path, in.error()));
        bag::explain(input_path, bag::error_text(in.error()));
        status = 1;
    }
    if (!out.flush()) {
        out.truncate(out.length_at_open());
        bag::say("\n " + bag::shown(output_path) + " COULD NOT BE WRITTEN (" + bag::error_text(out.error()) + ") \n");
        bag::explain(output_path, bag::error_text(out.error()));
        status = 1;
    }
    out.close();
    if (pass.memo_lost())
        status = 1;
    return status;
}

} // namespace replymemo
