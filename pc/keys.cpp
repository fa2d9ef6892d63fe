// Key name table, US scan codes, and the terminal sequence decoder.
#include "keys.h"

#include "cp437.h"
#include "keyboard.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace pc {

namespace {

struct Named {
    const char* name;
    std::uint16_t code;
};

// Keys with a fixed code; cursor and function keys give character 0.
constexpr Named named_keys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Backspace", 0x0E08}, {"Tab", 0x0F09}, {"Shift+Tab", 0x0F00},
    {"Space", 0x3920}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00},
    {"Home", 0x4700}, {"End", 0x4F00}, {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Ins", 0x5200},
    {"Del", 0x5300}, {"Ctrl+Left", 0x7300}, {"Ctrl+Right", 0x7400}, {"Ctrl+End", 0x7500},
    {"Ctrl+PgDn", 0x7600}, {"Ctrl+Home", 0x7700}, {"Ctrl+PgUp", 0x8400}, {"Ctrl+Up", 0x8D00},
    {"Ctrl+Down", 0x9100},
};

// Scan codes of the US layout, for the characters of each key unshifted
// and shifted.
struct ScanKey {
    std::uint8_t scan;
    char plain, shifted;
};
constexpr ScanKey us_keys[] = {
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

std::uint8_t scan_of(char c)
{
    for (const auto& k : us_keys) {
        if (k.plain == c || k.shifted == c)
            return k.scan;
    }
    return 0;
}

std::optional<KeyPress> alt_of(char c, std::uint8_t held)
{
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= '1' && c <= '9')
        return KeyPress{static_cast<std::uint16_t>((0x78 + c - '1') << 8), held};
    if (c == '0')
        return KeyPress{0x8100, held};
    if (c >= 'a' && c <= 'z')
        return KeyPress{static_cast<std::uint16_t>(scan_of(c) << 8), held};
    return std::nullopt;
}

KeyPress function_key(int n, std::uint8_t held)
{
    // F1 to F10 are scan codes 3Bh to 44h; with Shift, Ctrl or Alt they
    // move to 54h, 5Eh and 68h.
    int base = (held & key_flag::alt) ? 0x68 : (held & key_flag::ctrl) ? 0x5E : (held & 3) ? 0x54 : 0x3B;
    return KeyPress{static_cast<std::uint16_t>((base + n - 1) << 8), held};
}

} // namespace

std::optional<KeyPress> key_by_name(std::string_view name)
{
    for (const auto& k : named_keys) {
        if (same_name(name, k.name)) {
            std::uint8_t held = std::strncmp(k.name, "Ctrl", 4) == 0 ? key_flag::ctrl
                              : std::strncmp(k.name, "Shift", 5) == 0 ? key_flag::left_shift : 0;
            return KeyPress{k.code, held};
        }
    }
    if (same_name(name, "CapsLock"))
        return KeyPress{0, key_flag::caps_lock};
    if (same_name(name, "NumLock"))
        return KeyPress{0, key_flag::num_lock};
    if (same_name(name, "ScrollLock"))
        return KeyPress{0, key_flag::scroll_lock};

    std::uint8_t held = 0;
    std::string_view rest = name;
    for (;;) {
        if (rest.size() > 5 && same_name(rest.substr(0, 5), "Ctrl+")) {
            held |= key_flag::ctrl;
            rest.remove_prefix(5);
        } else if (rest.size() > 4 && same_name(rest.substr(0, 4), "Alt+")) {
            held |= key_flag::alt;
            rest.remove_prefix(4);
        } else if (rest.size() > 6 && same_name(rest.substr(0, 6), "Shift+")) {
            held |= key_flag::left_shift;
            rest.remove_prefix(6);
        } else {
            break;
        }
    }
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
        int n = 0;
        if (std::sscanf(std::string(rest.substr(1)).c_str(), "%d", &n) == 1 && n >= 1 && n <= 10 &&
            std::to_string(n) == rest.substr(1))
            return function_key(n, held);
        return std::nullopt;
    }
    if (rest.size() != 1 || held == 0)
        return std::nullopt;
    if (held & key_flag::alt)
        return alt_of(rest[0], held);
    if ((held & key_flag::ctrl) && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        return KeyPress{static_cast<std::uint16_t>((scan_of(c) << 8) | (c - 'a' + 1)), held};
    }
    return std::nullopt;
}

KeyPress key_of_char(std::uint8_t ch)
{
    KeyPress k;
    k.code = static_cast<std::uint16_t>((ch < 128 ? scan_of(static_cast<char>(ch)) : 0) << 8 | ch);
    if (ch < 128 && std::isupper(ch))
        k.held = key_flag::left_shift;
    return k;
}

KeyPress apply_caps_lock(KeyPress key, std::uint8_t flags)
{
    if (!(flags & key_flag::caps_lock))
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
    for (const auto& k : named_keys) {
        if (k.code == code)
            return k.name;
    }
    std::uint8_t scan = static_cast<std::uint8_t>(code >> 8), ch = static_cast<std::uint8_t>(code & 0xFF);
    char text[32];
    if (ch == 0 && scan >= 0x3B && scan <= 0x44) {
        std::snprintf(text, sizeof text, "F%d", scan - 0x3A);
        return text;
    }
    if (ch == 0) {
        for (const auto& k : us_keys) {
            if (k.scan == scan && std::isalpha(static_cast<unsigned char>(k.plain))) {
                std::snprintf(text, sizeof text, "Alt+%c", std::toupper(static_cast<unsigned char>(k.plain)));
                return text;
            }
        }
        std::snprintf(text, sizeof text, "scan %02Xh", scan);
        return text;
    }
    if (ch < 32) {
        std::snprintf(text, sizeof text, "Ctrl+%c", '@' + ch);
        return text;
    }
    return "'" + cp437_to_utf8(std::string(1, static_cast<char>(ch))) + "'";
}

namespace {

TerminalEvent key_event(KeyPress k)
{
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::key;
    e.key = k;
    return e;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
std::uint8_t held_of_modifier(int m)
{
    if (m < 2)
        return 0;
    m -= 1;
    return static_cast<std::uint8_t>(((m & 1) ? key_flag::left_shift : 0) | ((m & 2) ? key_flag::alt : 0) |
                                     ((m & 4) ? key_flag::ctrl : 0));
}

TerminalEvent cursor_key(char final_char, std::uint8_t held)
{
    const char* plain = nullptr;
    switch (final_char) {
    case 'A': plain = "Up"; break;
    case 'B': plain = "Down"; break;
    case 'C': plain = "Right"; break;
    case 'D': plain = "Left"; break;
    case 'H': plain = "Home"; break;
    case 'F': plain = "End"; break;
    default: return {};
    }
    std::string name = plain;
    if (held & key_flag::ctrl)
        name = "Ctrl+" + name;
    auto k = key_by_name(name);
    if (!k)
        k = key_by_name(plain);
    return key_event(*k);
}

TerminalEvent function_event(int n, std::uint8_t held)
{
    if (held & key_flag::ctrl) {
        TerminalEvent e;
        switch (n) {
        case 4: e.kind = TerminalEvent::Kind::swap_disk; return e;
        case 5: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::caps_lock; return e;
        case 6: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::num_lock; return e;
        case 7: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::scroll_lock; return e;
        default: break;
        }
    }
    if (n < 1 || n > 10)
        return {};
    return key_event(function_key(n, held));
}

// The key of "CSI n ~" sequences.
TerminalEvent tilde_key(int n, std::uint8_t held)
{
    const char* name = nullptr;
    switch (n) {
    case 1: case 7: name = (held & key_flag::ctrl) ? "Ctrl+Home" : "Home"; break;
    case 4: case 8: name = (held & key_flag::ctrl) ? "Ctrl+End" : "End"; break;
    case 2: name = "Ins"; break;
    case 3: name = "Del"; break;
    case 5: name = (held & key_flag::ctrl) ? "Ctrl+PgUp" : "PgUp"; break;
    case 6: name = (held & key_flag::ctrl) ? "Ctrl+PgDn" : "PgDn"; break;
    case 11: case 12: case 13: case 14: case 15: return function_event(n - 10, held);
    case 17: case 18: case 19: case 20: case 21: return function_event(n - 11, held);
    default: return {};
    }
    return key_event(*key_by_name(name));
}

// Parses "CSI params final" starting after the CSI; returns the bytes used
// (0 when the sequence is not complete yet).
std::size_t parse_csi(std::string_view s, std::string& params, char& final_char)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x40 && c <= 0x7E) {
            params = std::string(s.substr(0, i));
            final_char = static_cast<char>(c);
            return i + 1;
        }
        if (c < 0x20 || i > 32)
            return std::string_view::npos;
    }
    return 0;
}

TerminalEvent csi_event(const std::string& params, char final_char)
{
    if (!params.empty() && params[0] == '<') {
        // SGR mouse report: button;column;row, M for press, m for release.
        int b = 0, x = 0, y = 0;
        if (std::sscanf(params.c_str() + 1, "%d;%d;%d", &b, &x, &y) != 3)
            return {};
        TerminalEvent e;
        e.row = y;
        e.column = x;
        int button = b & 3;
        e.button = button == 0 ? 0 : button == 2 ? 1 : 2;
        if (b & 64)
            return {}; // wheel
        if (b & 32)
            e.kind = TerminalEvent::Kind::mouse_move;
        else
            e.kind = final_char == 'M' ? TerminalEvent::Kind::mouse_press : TerminalEvent::Kind::mouse_release;
        return e;
    }
    int a = 0, m = 0;
    int n = std::sscanf(params.c_str(), "%d;%d", &a, &m);
    std::uint8_t held = n == 2 ? held_of_modifier(m) : 0;
    if (final_char == '~')
        return n >= 1 ? tilde_key(a, held) : TerminalEvent{};
    if (final_char == 'Z')
        return key_event(*key_by_name("Shift+Tab"));
    if (final_char >= 'P' && final_char <= 'S')
        return function_event(final_char - 'P' + 1, held);
    return cursor_key(final_char, held);
}

} // namespace

Decoded decode_terminal(std::string_view in, bool final)
{
    Decoded d;
    if (in.empty())
        return d;
    auto c = static_cast<unsigned char>(in[0]);
    if (c == 0x1B) {
        if (in.size() == 1) {
            if (!final) {
                d.incomplete = true;
                return d;
            }
            d.used = 1;
            d.event = key_event(KeyPress{0x011B, 0});
            return d;
        }
        char next = in[1];
        if (next == '[' || next == 'O') {
            std::string params;
            char final_char = 0;
            std::size_t used = 0;
            if (next == '[' && in.size() > 2 && in[2] == '[') {
                // The Linux console's F1 to F5: ESC [ [ A to E.
                if (in.size() < 4) {
                    d.incomplete = !final;
                } else {
                    d.used = 4;
                    d.event = function_event(in[3] - 'A' + 1, 0);
                    return d;
                }
            } else if (next == '[') {
                used = parse_csi(in.substr(2), params, final_char);
            } else if (in.size() > 2) {
                used = 1;
                final_char = in[2];
            }
            if (used != 0 && used != std::string_view::npos) {
                d.used = 2 + used;
                d.event = csi_event(params, final_char);
                return d;
            }
            if (used == 0 && !final) {
                d.incomplete = true;
                return d;
            }
            // Not a sequence after all: Alt with '[' or 'O'.
        }
        if (static_cast<unsigned char>(next) == 0x1B) {
            d.used = 1;
            d.event = key_event(KeyPress{0x011B, 0});
            return d;
        }
        // ESC + key: the key with Alt held; ESC + Ctrl-letter: Ctrl+Alt.
        auto n = static_cast<unsigned char>(next);
        d.used = 2;
        if (n >= 1 && n <= 26 && n != 9 && n != 13) {
            char letter = static_cast<char>('a' + n - 1);
            d.event = key_event(KeyPress{static_cast<std::uint16_t>(scan_of(letter) << 8),
                                         static_cast<std::uint8_t>(key_flag::ctrl | key_flag::alt)});
            return d;
        }
        if (auto k = alt_of(next, key_flag::alt)) {
            d.event = key_event(*k);
            return d;
        }
        d.used = 1;
        d.event = key_event(KeyPress{0x011B, 0});
        return d;
    }
    d.used = 1;
    switch (c) {
    case 0x0D:
    case 0x0A:
        d.event = key_event(KeyPress{0x1C0D, 0});
        return d;
    case 0x7F:
    case 0x08:
        d.event = key_event(KeyPress{0x0E08, 0});
        return d;
    case 0x09:
        d.event = key_event(KeyPress{0x0F09, 0});
        return d;
    default:
        break;
    }
    if (c < 0x20) {
        char letter = static_cast<char>('a' + c - 1);
        d.event = key_event(KeyPress{static_cast<std::uint16_t>((c == 0 ? 0x03 : scan_of(letter)) << 8 | c),
                                     key_flag::ctrl});
        return d;
    }
    if (c < 0x80) {
        d.event = key_event(key_of_char(c));
        return d;
    }
    // A UTF-8 character: its byte in the PC character set, if it has one.
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (in.size() < len) {
        d.used = 0;
        d.incomplete = !final;
        if (final)
            d.used = in.size();
        return d;
    }
    d.used = len;
    if (auto b = utf8_to_cp437(in.substr(0, len)); b && b->size() == 1)
        d.event = key_event(KeyPress{static_cast<std::uint16_t>(static_cast<std::uint8_t>((*b)[0])), 0});
    return d;
}

} // namespace pc
