// GetKey: the one place the installer's input loops take keys from. A call
// never waits: it looks once for a key (and for mouse presses, which it
// turns into keys) and returns at once, with an empty key when there is
// none. Each call also keeps the header line's date current, maps the
// national Alt-key layout onto the standard one, gives up the time slice
// under a multitasker while idle, and ends the program on Ctrl+Alt+X.
#pragma once

#include <string>

#include "messages/message_id.h"

namespace installer {

// What one call gives: `key` is "" (no key), one character for a key with a
// character code, or character 0 followed by the scan code for an extended
// key; `code` is the scan code (0 without a key); the lock states are the
// BIOS keyboard flags.
struct KeyInput {
    std::string key;
    int code = 0;
    bool insert = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;

    bool operator==(const KeyInput&) const = default;
};

enum class KeyCall {
    poll,        // look for a key and do the background work
    repeat_last, // give the last key returned again, without polling
    initialise,  // read the settings (the keyboard file, the multitasker name)
};

// The first call of any kind initialises; an `initialise` call starts over
// with the settings read afresh and no last key.
KeyInput GetKey(KeyCall call = KeyCall::poll);

// The pause of an input loop after a poll that gave no key: until a key
// comes, the clock ticks, or data arrives on the line that the line monitor
// shows at pace 2, whichever is first, so that a loop waiting for the user
// leaves the host's processor alone and the monitor keeps up with its line.
void WaitForInput();

// Polls, pausing between looks, until a key or a pending notification
// (common data field 48) comes; a notification is given as the key 0 + 255
// and the field cleared. A key that came with a notification goes first;
// the notification stays pending for the next call, so neither is lost.
std::string WaitForKey();

// The extended key (character 0 and `scan`).
std::string extended_key(int scan);

// Hands the extended key `scan` that an input loop gives back to the key
// dispatcher connected to the current program, with the message (a data
// string) that names the loop; true when the key went to the hot keys.
// Without a dispatcher the key is dropped.
bool HandOverKey(int scan, messages::MessageId context);

} // namespace installer
