// The routines the key loops hand work to: the help screen (F1), the
// hot-key dispatcher (every other Alt or function key a loop does not
// handle itself), and the key dispatcher that takes the keys the input
// boxes and the pick lists give back. connect_key_hand_offs connects the
// loops to them and the line monitor's turn.
#pragma once

#include <string_view>

#include "messages/message_id.h"

namespace installer {

class Program;

// Shows the help text of `topic` (empty: the help of the current screen).
void ShowHelp(std::string_view topic);

// Acts on the hot key `key` (character 0 and the scan code) in `context`,
// the text that says which kind of dialogue handed it over.
void HandleHotKey(std::string_view key, std::string_view context);

// Acts on the extended key `scan` that an input loop hands back: F1 shows
// the help, the notification key shows the arrival notice on the header
// line, and any other key goes to the hot keys in the context text of
// the message `context`. True when the key went to the hot keys.
bool DispatchKey(int scan, messages::MessageId context);

// Connects the key hand-offs of `program`: the keys the loops give back to
// DispatchKey, and the serial line monitor's turn at each poll of the keys.
void connect_key_hand_offs(Program& program);

} // namespace installer
