// The envelope pass: received envelope lines in, the reply's envelope lines
// out, and a memo for every body entry on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bag/runtime/run_lock.h"

namespace replymemo {

// Turns the lines of one input into reply lines, message by message. The
// sender lines go, the first recipient becomes the sender and the other
// recipients go; everything else is kept as it is.
class ReplyPass {
public:
    // `body_dir` is where body files are looked for; `files_in_use` are the
    // files that a body must not be (the input and the output).
    ReplyPass(std::string body_dir, std::vector<std::string> files_in_use);

    // Takes one line, its line end included when it has one, and gives the
    // text to write to the reply, or nothing when the line is dropped. A
    // body entry gets its memo before it is given back.
    std::optional<std::string> take(const std::string& line);

    // True once a memo was lost on the way (see make_memo).
    bool memo_lost() const { return memo_lost_; }

private:
    std::string body_dir_;
    std::vector<std::string> files_in_use_;
    // The message's subject and replier with their line ends, as far as its
    // lines have been read.
    std::string subject_;
    std::string replier_;
    bool first_to_seen_ = false;
    bool memo_lost_ = false;
};

// The whole run: opens the input as text and the output as text for
// appending, passes every line through and gives the exit status: 1 when
// the input could not be read to its end, the output could not be written
// (it is then cut back to what it held before) or a memo was lost.
int run(const std::string& input_path, const std::string& output_path);

// run() with the lock on the output, which run() holds, so that an empty
// output that the lock made can go again after a failure.
int reply(const std::string& input_path, const std::string& output_path, bag::RunLock& reply_lock);

} // namespace replymemo
