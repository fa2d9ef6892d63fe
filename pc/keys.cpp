// The terminal sequence decoder: the bytes that terminals send for keys,
// mouse reports and the machine's own control keys, as events.
#include "keys.h"

#include "support/cp437.h"
#include "keyboard.h"

#include <cstdio>
#include <string>

namespace pc {

namespace {

TerminalEvent key_event(KeyPress k)
{
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::key;
    e.key = k;
    return e;
}

// A named key with the shift keys held; a combination the PC keyboard has
// no code for gives the key alone.
TerminalEvent named(const std::string& base, std::uint8_t held)
{
    if (auto k = key_by_name(modifier_prefix(held) + base))
        return key_event(*k);
    if (auto k = key_by_name(base))
        return key_event(*k);
    return {};
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta); meta
// counts as Alt.
std::uint8_t held_of_modifier(int m)
{
    if (m < 2)
        return 0;
    m -= 1;
    return static_cast<std::uint8_t>(((m & 1) ? key_flag::kLeftShift : 0) | ((m & 10) ? key_flag::kAlt : 0) |
                                     ((m & 4) ? key_flag::kCtrl : 0));
}

TerminalEvent cursor_key(char final_char, std::uint8_t held)
{
    switch (final_char) {
    case 'A': return named("Up", held);
    case 'B': return named("Down", held);
    case 'C': return named("Right", held);
    case 'D': return named("Left", held);
    case 'H': return named("Home", held);
    case 'F': return named("End", held);
    default: return {};
    }
}

TerminalEvent function_event(int n, std::uint8_t held)
{
    if (held & key_flag::kCtrl) {
        TerminalEvent e;
        switch (n) {
        case 4: e.kind = TerminalEvent::Kind::swap_disk; return e;
        case 5: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::kCapsLock; return e;
        case 6: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::kNumLock; return e;
        case 7: e.kind = TerminalEvent::Kind::lock; e.lock = key_flag::kScrollLock; return e;
        default: break;
        }
    }
    if (n < 1 || n > 12)
        return {};
    return named("F" + std::to_string(n), held);
}

// The key of "CSI n ~" sequences.
TerminalEvent tilde_key(int n, std::uint8_t held)
{
    switch (n) {
    case 1: case 7: return named("Home", held);
    case 4: case 8: return named("End", held);
    case 2: return named("Ins", held);
    case 3: return named("Del", held);
    case 5: return named("PgUp", held);
    case 6: return named("PgDn", held);
    case 11: case 12: case 13: case 14: case 15: return function_event(n - 10, held);
    case 17: case 18: case 19: case 20: case 21: return function_event(n - 11, held);
    case 23: case 24: return function_event(n - 12, held);
    default: return {};
    }
}

// A key given by its character code with the shift keys held, as the
// extended keyboard reports send it ("CSI code ; mods u" and xterm's
// "CSI 27 ; mods ; code ~"), and as ESC + a byte stands for Alt + key.
// `erase` is the byte the terminal's Backspace key sends.
TerminalEvent char_event(unsigned code, std::uint8_t held, std::uint8_t erase)
{
    if (code == erase)
        return named("Backspace", held);
    if (code == 0x08 || code == 0x7F)
        return named("Backspace", static_cast<std::uint8_t>(held | key_flag::kCtrl));
    switch (code) {
    case 0x09: return named("Tab", held);
    case 0x0D: return named("Enter", held);
    case 0x1B: return named("Esc", held);
    case 0x20: return named("Space", held);
    default: break;
    }
    if (code >= 1 && code < 0x20) {
        // A control character: Ctrl with its letter, or with "\", "]",
        // "^" or "_".
        held |= key_flag::kCtrl;
        code += code <= 26 ? 0x60 : 0x40;
    }
    if (code >= 0x21 && code < 0x7F) {
        auto c = static_cast<char>(code);
        if (held & (key_flag::kCtrl | key_flag::kAlt)) {
            if (auto k = key_by_name(modifier_prefix(held) + c))
                return key_event(*k);
        }
        return key_event(key_of_char(static_cast<std::uint8_t>(c)));
    }
    return {};
}

// Parses "CSI params final" starting after the CSI; returns the bytes used
// (0 when the sequence is not complete yet).
std::size_t parse_csi(std::string_view s, std::string& params, char& final_char)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // rxvt ends its Shift forms of the "CSI n ~" keys with "$".
        if ((c >= 0x40 && c <= 0x7E) || c == '$') {
            params = std::string(s.substr(0, i));
            final_char = static_cast<char>(c);
            return i + 1;
        }
        if (c < 0x20 || i > 32)
            return std::string_view::npos;
    }
    return 0;
}

TerminalEvent mouse_event(const std::string& params, char final_char)
{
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

TerminalEvent csi_event(const std::string& params, char final_char, std::uint8_t erase)
{
    if (!params.empty() && params[0] == '<')
        return mouse_event(params, final_char);
    int a = 0, m = 0, code = 0;
    int n = std::sscanf(params.c_str(), "%d;%d;%d", &a, &m, &code);
    std::uint8_t held = n >= 2 ? held_of_modifier(m) : 0;
    if (final_char == 'u' && n >= 1)
        return char_event(static_cast<unsigned>(a), held, erase);
    if (final_char == '~' && a == 27 && n == 3)
        return char_event(static_cast<unsigned>(code), held, erase);
    if (final_char == '~')
        return n >= 1 ? tilde_key(a, held) : TerminalEvent{};
    // rxvt's forms: "CSI n ^" with Ctrl, "CSI n @" with Ctrl and Shift,
    // "CSI n $" with Shift, and "CSI a" to "CSI d" for Shift with the
    // cursor keys.
    if (final_char == '^' || final_char == '@' || final_char == '$') {
        std::uint8_t rxvt = final_char == '$' ? key_flag::kLeftShift
                          : final_char == '^' ? key_flag::kCtrl
                                              : static_cast<std::uint8_t>(key_flag::kCtrl | key_flag::kLeftShift);
        return n == 1 ? tilde_key(a, rxvt) : TerminalEvent{};
    }
    if (final_char >= 'a' && final_char <= 'd')
        return cursor_key(static_cast<char>(final_char - 'a' + 'A'), key_flag::kLeftShift);
    if (final_char == 'Z')
        return named("Tab", key_flag::kLeftShift);
    if (final_char >= 'P' && final_char <= 'S')
        return function_event(final_char - 'P' + 1, held);
    return cursor_key(final_char, held);
}

} // namespace

Decoded decode_terminal(std::string_view in, bool final, std::uint8_t erase)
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
                // rxvt's Ctrl with the cursor keys: SS3 a to d.
                if (final_char >= 'a' && final_char <= 'd') {
                    d.used = 3;
                    d.event = cursor_key(static_cast<char>(final_char - 'a' + 'A'), key_flag::kCtrl);
                    return d;
                }
            }
            if (used != 0 && used != std::string_view::npos) {
                d.used = 2 + used;
                d.event = csi_event(params, final_char, erase);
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
        d.used = 2;
        d.event = char_event(static_cast<unsigned char>(next), key_flag::kAlt, erase);
        if (d.event.kind == TerminalEvent::Kind::none) {
            d.used = 1;
            d.event = key_event(KeyPress{0x011B, 0});
        }
        return d;
    }
    d.used = 1;
    if (c == 0x0D || c == 0x0A) {
        d.event = key_event(KeyPress{0x1C0D, 0});
        return d;
    }
    if (c == 0) {
        d.event = key_event(KeyPress{0x0300, key_flag::kCtrl}); // Ctrl+2, Ctrl+Space
        return d;
    }
    if (c < 0x80) {
        d.event = char_event(c, 0, erase);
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
    if (auto b = support::utf8_to_cp437(in.substr(0, len)); b && b->size() == 1)
        d.event = key_event(KeyPress{static_cast<std::uint16_t>(static_cast<std::uint8_t>((*b)[0])), 0});
    return d;
}

} // namespace pc
