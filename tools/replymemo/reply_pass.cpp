// The envelope pass of replymemo.
//
// Lines are read in pieces of at most 199 characters; each piece is a line
// of its own for the tests below, and a piece without a line end is written
// without one, so that an untouched long line reaches the reply whole. A
// line without a line end at the end of the input is not taken; when it is
// longer than a piece, only its last piece is dropped, since the pieces
// before it were taken as lines while more of the input followed.
#include "reply_pass.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "bag/dos_file.h"
#include "bag/envelope.h"
#include "bag/host_path.h"
#include "bag/messages.h"
#include "bag/path.h"
#include "bag/run_lock.h"
#include "bag/stop_signals.h"
#include "bag/temp_files.h"
#include "memo.h"
#include "bag/console.h"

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
        subject_ = text_after(text, bag::kSubjectPrefix.size());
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
        replier_ = text_after(text, bag::kToPrefix.size());
        return std::string(bag::kFromPrefix) + replier_;
    }
    if (text.starts_with(bag::kCcPrefix) || text.starts_with(bag::kBccPrefix))
        return std::nullopt;
    return line;
}

int run(const std::string& input_path, const std::string& output_path)
{
    // Files left half written by a run that was killed go first.
    const std::string body_dir = bag::command_path_dir(input_path);
    bag::remove_stale_temp_files_of_run(body_dir);
    bag::InFile in(input_path, bag::Mode::text);
    if (!in.is_open()) {
        bag::say(bag::not_valid_input(input_path));
        return 1;
    }
    // Appending to the file that is being read would feed the reply lines
    // back into the pass without end. The reply is cut back to its length
    // at the open when the run stops, so runs from other directories that
    // append to it take turns: none can lose its lines to another's cut-back.
    const bool is_input = bag::same_file(input_path, output_path);
    bag::RunLock reply_lock;
    if (!is_input && !bag::lock_for_append(reply_lock, output_path))
        return 1;
    bag::OutFile out;
    if (is_input ||
        !out.open(output_path, bag::Mode::text, bag::Disposition::append)) {
        bag::say("\n " + output_path + " IS NOT A VALID OUTPUT FILE \n");
        if (out.error() == ELOOP)
            bag::say(" " + output_path + ": " + bag::error_text(ELOOP) + "\n");
        return 1;
    }

    ReplyPass pass(body_dir, {input_path, output_path});
    std::string line;
    while (in.read_line(line, bag::kEnvelopeLineLimit) && !bag::stop_requested()) {
        if (line.back() != '\n' && in.at_end())
            break;
        if (auto reply = pass.take(line))
            out.write(*reply);
    }
    if (bag::stop_requested()) {
        // The reply loses every line of this run; memos already put in
        // place are whole and stay, the one being made goes.
        out.truncate(out.length_at_open());
        out.close();
        bag::remove_own_temp_files();
        bag::say(bag::kStoppedMessage);
        return bag::kStoppedStatus;
    }

    int status = 0;
    if (in.failed()) {
        bag::say(bag::could_not_be_read(input_path, in.error()));
        status = 1;
    }
    if (!out.flush()) {
        out.truncate(out.length_at_open());
        bag::say("\n " + output_path + " COULD NOT BE WRITTEN (" +
            bag::error_text(out.error()) + ") \n");
        status = 1;
    }
    out.close();
    if (pass.memo_lost())
        status = 1;
    return status;
}

} // namespace replymemo
