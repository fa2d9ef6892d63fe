// ErrorBox: the one way the installer's modules show an error or a warning.
// It fetches the numbered message, sounds the speaker once and shows the
// text in the one-line input box until the user answers with a key. What
// happens next is the caller's business: the answer is not given back.
#pragma once

#include <string_view>

#include "messages/message_id.h"

namespace installer {

// Shows `message` (msg::kName), with "<INSERT>" replaced by `insert`; an
// empty insert leaves the placeholder to the message service. Returns once
// the user has answered.
void ErrorBox(messages::MessageId message, std::string_view insert = {});

} // namespace installer
