// The reply memo: a memo head with the replier, the date and the subject,
// followed by the text of the received body, put in place of the body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace replymemo {

// The work file in the current directory that holds a memo while it is
// being made.
inline constexpr const char* kWorkFile = "zuvtmp.tmp";

// The head of a memo, with LF line ends. `replier` and `subject` carry their
// own line ends (an empty one brings none); `date` is a date text.
std::string memo_head(std::string_view replier, std::string_view date, std::string_view subject);

// Turns the body file at `body_path` into a reply memo. The memo is made in
// the work file and then replaces the body; the body is left as it was when
// anything fails on the way. A body that is one of `files_in_use` or the
// work file itself is refused as if it could not be opened. Gives false,
// after saying why, when the memo was lost on the way: the work file could
// not be created or written, the body could not be read to its end, or the
// memo could not take the body's place.
bool make_memo(const std::string& body_path, std::string_view replier, std::string_view subject,
               const std::vector<std::string>& files_in_use);

} // namespace replymemo
