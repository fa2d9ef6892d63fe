// Key names and the BIOS codes they stand for: the cursor, editing and
// function keys with each shift state, the character keys of the US layout
// with Ctrl or Alt, and the readable name of a code for messages.
#include "keys.h"

#include "support/cp437.h"
#include "keyboard.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace pc {

namespace {

// A key whose code depends on the shift key held with it; 0 where the
// keyboard gives no code for that combination.
struct BaseKey {
    const char* name;
    // Each code holds the scan code in its high byte and the character in its low byte: plain Esc,
    // 011Bh, is scan code 01h with character 1Bh.
    std::uint16_t plain, shift, ctrl, alt;
};

// The codes of an enhanced keyboard's BIOS; the grey cursor keys give the
// same codes as the keypad ones with Num Lock off.
constexpr BaseKey kBaseKeys[] = {
    {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {"Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"Down", 0x5000, 0x5000, 0x9100, 0xA000},
    {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"Home", 0x4700, 0x4700, 0x7700, 0x9700},
    {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900},
    {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", 0x5300, 0x5300, 0x9300, 0xA300},
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
};

// A second spelling of a key. base_key swaps it for the name in kBaseKeys before searching there,
// so `means` has to match a name in that table.
struct Alias {
    const char* name;
    const char* means;
};
constexpr Alias kAliases[] = {
    {"Escape", "Esc"}, {"Return", "Enter"}, {"Insert", "Ins"},
    {"Delete", "Del"}, {"PageUp", "PgUp"},  {"PageDown", "PgDn"},
};

// Scan codes of the US layout, for the characters of each key unshifted
// and shifted.
struct ScanKey {
    std::uint8_t scan;
    char plain, shifted;
};
// No entry has scan code 0, because scan_of returns 0 for a character that is not here. The space
// is listed so that key_of_char finds its scan code; the Alt lookups leave it out.
constexpr ScanKey kUsKeys[] = {
    {0x29, '`', '~'}, {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
    {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('},
    {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'},
    {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},
    {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
    {0x2B, '\\', '|'}, {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'},
    {0x22, 'g', 'G'}, {0x23, 'h', 'H'}, {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},
    {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

// Ctrl with a character key that is not a letter: the control characters
// the BIOS gives for them (Ctrl+2 gives character 0).
struct CtrlChar {
    char key;
    std::uint16_t code;
};
// Two characters of one key share a code, and key_name returns the first match, so the order
// decides the name: 0300h reads "Ctrl+2", not "Ctrl+@".
constexpr CtrlChar kCtrlChars[] = {
    {'[', 0x1A1B}, {']', 0x1B1D}, {'\\', 0x2B1C}, {'-', 0x0C1F}, {'_', 0x0C1F},
    {'2', 0x0300}, {'@', 0x0300}, {'6', 0x071E},  {'^', 0x071E},
};

// Either shift key selects the shifted code, although names only ever set the left one.
constexpr std::uint8_t kShifts = key_flag::kLeftShift | key_flag::kRightShift;

struct Modifier {
    const char* prefix;
    std::uint8_t flag;
};
// modifier_prefix writes the prefixes in this order; key_by_name takes them in any order.
constexpr Modifier kModifiers[] = {
    {"Ctrl+", key_flag::kCtrl}, {"Alt+", key_flag::kAlt}, {"Shift+", key_flag::kLeftShift}};

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values other than EOF.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Finds the key that carries the character, shifted or not: 'a' and 'A' both give 1Eh. 0 means the
// layout has no such key.
std::uint8_t scan_of(char c)
{
    for (const auto& k : kUsKeys) {
        if (k.plain == c || k.shifted == c)
            return k.scan;
    }
    return 0;
}

std::optional<KeyPress> base_key(std::string_view name, std::uint8_t held)
{
    // No replacement name is itself an alias, so at most one swap takes place.
    for (const auto& a : kAliases) {
        if (same_name(name, a.name))
            name = a.means;
    }
    for (const auto& k : kBaseKeys) {
        if (!same_name(name, k.name))
            continue;
        // One code is chosen even when several modifiers are held: Alt goes before Ctrl, and Ctrl
        // before Shift. Ctrl+Alt+F1 gives 6800h, while `held` still records both keys.
        std::uint16_t code = (held & key_flag::kAlt)    ? k.alt
                           : (held & key_flag::kCtrl)   ? k.ctrl
                           : (held & kShifts)      ? k.shift
                                                       : k.plain;
        if (code == 0)
            return std::nullopt;
        return KeyPress{code, held};
    }
    return std::nullopt;
}

// A character key with Ctrl or Alt held. With Alt the BIOS gives character
// 0 and the key's scan code, except the top row of digits, "-" and "=",
// which move to 78h to 83h.
std::optional<KeyPress> char_key(char c, std::uint8_t held)
{
    std::uint8_t scan = scan_of(c);
    // The space bar is found by its name "Space" in base_key, not as a character.
    if (scan == 0 || c == ' ')
        return std::nullopt;
    if (held & key_flag::kAlt) {
        // The digit 1 has scan code 02h, and 02h + 76h = 78h, so Alt+1 gives 7800h. Alt+A keeps
        // its scan code and gives 1E00h.
        std::uint8_t code = scan >= 0x02 && scan <= 0x0D ? static_cast<std::uint8_t>(scan + 0x76) : scan;
        return KeyPress{static_cast<std::uint16_t>(code << 8), held};
    }
    // Shift alone names no character key here, so "Shift+a" gives nothing; key_of_char covers
    // shifted characters.
    if (!(held & key_flag::kCtrl))
        return std::nullopt;
    if (std::isalpha(static_cast<unsigned char>(c))) {
        auto letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Letters count from 1 in the low byte: Ctrl+C is scan code 2Eh with character 3, 2E03h.
        return KeyPress{static_cast<std::uint16_t>((scan << 8) | (letter - 'a' + 1)), held};
    }
    for (const auto& k : kCtrlChars) {
        if (k.key == c)
            return KeyPress{k.code, held};
    }
    return std::nullopt;
}

// "Scan+N": character 0 with scan code N, for keys no name covers.
std::optional<KeyPress> raw_scan(std::string_view number)
{
    int n = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The whole text must be a number from 1 to 255, so that it fits the high byte; "12x" and an
    // empty text are refused. 59 gives 3B00h, the code of F1.
    if (error != std::errc() || end != number.data() + number.size() || n < 1 || n > 255)
        return std::nullopt;
    return KeyPress{static_cast<std::uint16_t>(n << 8), 0};
}

} // namespace

// Tries the lock keys, then "Scan+N", then strips modifiers and looks up what is left. Lock keys
// carry code 0 and only their flag, and are matched before any stripping, so "Ctrl+CapsLock" gives
// nothing.
std::optional<KeyPress> key_by_name(std::string_view name)
{
    if (same_name(name, "CapsLock"))
        return KeyPress{0, key_flag::kCapsLock};
    if (same_name(name, "NumLock"))
        return KeyPress{0, key_flag::kNumLock};
    if (same_name(name, "ScrollLock"))
        return KeyPress{0, key_flag::kScrollLock};
    if (name.size() > 5 && same_name(name.substr(0, 5), "Scan+"))
        return raw_scan(name.substr(5));

    std::uint8_t held = 0;
    std::string_view rest = name;
    // Passes repeat until one strips nothing, which allows any order: "Alt+Ctrl+x" loses "Alt+" in
    // the first pass and "Ctrl+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& m : kModifiers) {
            std::string_view prefix = m.prefix;
            // Something must remain after the prefix, so that "Alt++" still means Alt with the "+"
            // key.
            if (rest.size() > prefix.size() && same_name(rest.substr(0, prefix.size()), prefix)) {
                held |= m.flag;
                rest.remove_prefix(prefix.size());
                found = true;
            }
        }
    }
    // A single character without a modifier goes on to base_key, which has no one-letter names and
    // so finds nothing.
    if (rest.size() == 1 && held != 0)
        return char_key(rest[0], held);
    return base_key(rest, held);
}

// Builds text that key_by_name can read back, as the terminal decoder does. The right shift flag
// alone yields no prefix.
std::string modifier_prefix(std::uint8_t held)
{
    std::string out;
    for (const auto& m : kModifiers) {
        if (held & m.flag)
            out += m.prefix;
    }
    return out;
}

KeyPress key_of_char(std::uint8_t ch)
{
    KeyPress k;
    // 'A' gives 1E41h. Characters from 128 up, and those not on the US layout, get scan code 0.
    k.code = static_cast<std::uint16_t>((ch < 128 ? scan_of(static_cast<char>(ch)) : 0) << 8 | ch);
    if (ch < 128 && std::isupper(ch))
        k.held = key_flag::kLeftShift;
    return k;
}

// Swaps the case of the letter in the low byte and keeps the scan code: 1E61h becomes 1E41h, and a
// letter typed with Shift turns small. Control characters and keys with character 0 pass
// unchanged.
KeyPress apply_caps_lock(KeyPress key, std::uint8_t flags)
{
    if (!(flags & key_flag::kCapsLock))
        return key;
    auto ch = static_cast<unsigned char>(key.code & 0xFF);
    if (std::isalpha(ch) && ch < 128) {
        ch = static_cast<unsigned char>(std::isupper(ch) ? std::tolower(ch) : std::toupper(ch));
        key.code = static_cast<std::uint16_t>((key.code & 0xFF00) | ch);
    }
    return key;
}

std::string key_name(std::uint16_t code)
{
    for (const auto& k : kBaseKeys) {
        // The plain code is tested first because some keys repeat it under a modifier: 4800h reads
        // "Up", not "Shift+Up".
        if (k.plain == code)
            return k.name;
        if (k.ctrl == code)
            return std::string("Ctrl+") + k.name;
        if (k.alt == code)
            return std::string("Alt+") + k.name;
        if (k.shift == code)
            return std::string("Shift+") + k.name;
    }
    for (const auto& k : kCtrlChars) {
        if (k.code == code)
            return std::string("Ctrl+") + k.key;
    }
    auto scan = static_cast<std::uint8_t>(code >> 8);
    auto ch = static_cast<std::uint8_t>(code & 0xFF);
    if (ch == 0) {
        for (const auto& k : kUsKeys) {
            if (k.plain == ' ')
                continue;
            bool top_row = k.scan >= 0x02 && k.scan <= 0x0D;
            // Undoes the shift of the top row made in char_key: 7800h reads "Alt+1", whereas 0200h
            // matches no key and reads "Scan+2".
            if (top_row ? k.scan + 0x76 == scan : k.scan == scan)
                return std::string("Alt+") + static_cast<char>(std::toupper(static_cast<unsigned char>(k.plain)));
        }
        return "Scan+" + std::to_string(scan);
    }
    if (ch < 32) {
        char text[16];
        // Adding '@' turns character 3 into 'C'. Enter, Tab, Esc and Backspace with their own scan
        // codes were already named above.
        std::snprintf(text, sizeof text, "Ctrl+%c", '@' + ch);
        return text;
    }
    return "'" + support::cp437_to_utf8(std::string(1, static_cast<char>(ch))) + "'";
}

} // namespace pc
