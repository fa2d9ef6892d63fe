// The keyboard of the virtual PC: the 15-key type-ahead buffer in the BIOS
// data area (0040:001E, with its head and tail words, which programs may
// also read and write directly), the shift and lock flags at 0040:0017,
// and the keyboard services of interrupt 16h.
//
// Front ends push keys as BIOS codes (scan code in the high byte,
// character in the low byte) together with the shift keys that were held;
// a program reading the key then sees those shift keys in the flags until
// it looks for the next key, so that a test of Ctrl and Alt right after
// reading a key (Ctrl+Alt+X) works as on a PC.
//
// As each key arrives, before it is stored, the keyboard intercept of
// interrupt 15h (function 4Fh, AL the key's scan code, carry set) is
// called with the keys held showing in the shift flags, as the keyboard
// interrupt of an AT calls it: a program that hooks it sees every key the
// moment it is pressed, also while it is busy and reads no keys, and keeps
// a key out of the buffer by returning with carry clear.
//
// Keys that come faster than the program takes them (a paste into the
// terminal) wait in a queue on the host behind the buffer, bounded at
// kHeldKeys, and move into the buffer in their order as the program takes
// keys; a program that clears the buffer (DOS function 0Ch) drops them too.
#pragma once

#include "pc/machine/regs.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pc {

class Pc;

namespace key_flag {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;
inline constexpr std::uint8_t kHeldMask = 0x0F;
} // namespace key_flag

// Keys the type-ahead buffer holds: its 16 words less the one that stays
// free so that a full buffer differs from an empty one.
inline constexpr std::size_t kTypeAheadKeys = 15;
// Keys the host holds behind a full buffer.
inline constexpr std::size_t kHeldKeys = 4096;

class Keyboard {
public:
    explicit Keyboard(Pc& pc);

    // A key press from a front end: arrive(), then store() unless the
    // intercept took the key; false when the buffer is full, as the BIOS
    // refuses the key with a beep.
    bool press(std::uint16_t code, std::uint8_t held = 0);
    // What the keyboard interrupt does as a key arrives: calls the
    // intercept (false when it took the key, which is then not to be
    // stored) and, for Ins, toggles the insert state. A front end that
    // holds keys until the buffer has room calls this as the key comes
    // and store() later.
    bool arrive(std::uint16_t code, std::uint8_t held = 0);
    // Stores a key that has arrived, or, while the buffer is full (or keys
    // are held already), holds it behind the others; false when the host's
    // queue is full too.
    bool hold(std::uint16_t code, std::uint8_t held = 0);
    std::size_t held_count() const { return held_keys_.size(); }
    // Stores a code without any side effect (function 05h).
    bool store(std::uint16_t code, std::uint8_t held = 0);
    void toggle(std::uint8_t lock); // a lock bit of key_flag

    bool empty() const;
    std::size_t count() const;
    // The codes waiting in the buffer, oldest first (not those held on the
    // host behind it).
    std::vector<std::uint16_t> pending() const;
    std::optional<std::uint16_t> peek() const;
    // Takes the oldest code; the held shift keys of that press show in the
    // flags from now on. A key held on the host takes the free place.
    std::optional<std::uint16_t> take();
    // Empties the buffer and drops the keys held behind it.
    void clear();
    std::uint8_t flags() const;

    // With polling: check() polls once and peeks; read() waits (polling)
    // until a key is there and takes it.
    std::optional<std::uint16_t> check();
    std::uint16_t read();

    void int16(Regs& r);

private:
    std::uint16_t next(std::uint16_t off) const;
    std::size_t slot(std::uint16_t off) const { return (off / 2u) % held_.size(); }
    // Moves held keys into the buffer while it has room.
    void refill();

    struct HeldKey {
        std::uint16_t code;
        std::uint8_t held;
    };

    Pc& pc_;
    std::array<std::uint8_t, 32> held_{};
    std::deque<HeldKey> held_keys_;
};

} // namespace pc
