// Keys as the BIOS reports them, and the two ways keys reach the virtual
// PC: key names in scripts ("Enter", "F1", "Alt+X", "Ctrl+Left",
// "Ctrl+Alt+X", "Ctrl+Backspace") and the byte sequences terminals send.
// Both lead to a BIOS code (scan code << 8 | character) and the shift keys
// held with it.
//
// A name is a key with any of the prefixes "Ctrl+", "Alt+" and "Shift+"
// (case does not matter): Esc, Backspace, Tab, Enter, Space, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 to F12 (also Escape,
// Return, Insert, Delete, PageUp, PageDown), or a character key of the US
// layout with Ctrl or Alt ("Alt+X", "Alt+;", "Alt+1", "Ctrl+C", "Ctrl+[").
// Each combination gives the code an enhanced keyboard's BIOS gives
// (Ctrl+Backspace: character 127; Alt+letter: character 0 and the letter's
// scan code); a combination without a code is no key. "Scan+N" is
// character 0 with scan code N (1 to 255), for codes no key name covers;
// CapsLock, NumLock and ScrollLock toggle the lock states.
//
// Terminal keys that the PC keyboard has no use for drive the machine
// instead: Ctrl-F4 opens the disk chooser, Ctrl-F5, Ctrl-F6 and Ctrl-F7 toggle
// Caps Lock, Num Lock and Scroll Lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct KeyPress {
    std::uint16_t code = 0; // scan code in the high byte, character in the low byte
    std::uint8_t held = 0;  // key_flag bits of the shift keys held down
};

// What a script's `key NAME` stands for. Lock names (CapsLock, NumLock,
// ScrollLock) give a press with code 0 and the lock bit in `held`.
std::optional<KeyPress> key_by_name(std::string_view name);
// An ordinary character as typed on a US keyboard (its scan code found
// from the character); bytes without a key get scan code 0.
KeyPress key_of_char(std::uint8_t ch);
// Caps Lock turns letters to the other case, as the BIOS does.
KeyPress apply_caps_lock(KeyPress key, std::uint8_t flags);
// A readable name of a BIOS code ("Enter", "F1", "Ctrl+Backspace", "'a'"),
// for messages; for the codes that keys give, key_by_name of a name that
// is not a quoted character gives the code back.
std::string key_name(std::uint16_t code);
// "Ctrl+", "Alt+" and "Shift+" for the shift keys of `held`, in that order.
std::string modifier_prefix(std::uint8_t held);

// One event decoded from terminal input.
struct TerminalEvent {
    enum class Kind { none, key, lock, swap_disk, mouse_press, mouse_release, mouse_move };
    Kind kind = Kind::none;
    KeyPress key;          // key
    std::uint8_t lock = 0; // lock: the key_flag lock bit to toggle
    int button = 0;        // mouse: 0 left, 1 right, 2 middle
    int row = 0, column = 0; // mouse: cell counted from 1
};

struct Decoded {
    std::size_t used = 0; // bytes consumed; 0 with `incomplete` means wait for more
    bool incomplete = false;
    TerminalEvent event;
};

// Decodes the first event of `input`. A lone ESC, or ESC followed by the
// start of a sequence, is incomplete until `final` is set (the front end's
// Esc delay ran out): then ESC alone is Esc and ESC + key is Alt + key.
//
// `erase` is the byte the terminal's Backspace key sends (its erase
// character, DEL on most terminals): that byte is Backspace, and the other
// of BS (8) and DEL (127), which such terminals send for Ctrl+Backspace, is
// Ctrl+Backspace. Keys that terminals report as "CSI code ; modifiers u" or
// "CSI 27 ; modifiers ; code ~" give their combination with Ctrl and Alt.
Decoded decode_terminal(std::string_view input, bool final, std::uint8_t erase = 0x7F);

} // namespace pc
