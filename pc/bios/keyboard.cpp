// The type-ahead buffer in the BIOS data area and interrupt 16h.
#include "pc/bios/keyboard.h"

#include "pc/machine/errors.h"
#include "pc/machine/frontend.h"
#include "pc/machine/machine.h"

namespace pc {

// Passes keys from a front end to the program through the ring buffer in the BIOS data area and
// answers interrupt 16h from it. A key goes through the intercept in arrive(), then into the ring
// by store() or, when it may have to wait, by hold(); refill() moves waiting keys on when take(),
// check() or read() runs. The program can change the ring and the flags too, so they are read from
// memory at each call. The shift keys of each stored key are kept beside the ring in held_. The
// installed handler captures this, so the object must stay in place while interrupts can run.
Keyboard::Keyboard(Pc& pc) : pc_(pc)
{
    Memory& m = pc_.memory();
    m.set_bda_word(bda::kKeyBufferStart, bda::kKeyBuffer);
    m.set_bda_word(bda::kKeyBufferEnd, bda::kKeyBuffer + 32);
    m.set_bda_word(bda::kKeyHead, bda::kKeyBuffer);
    m.set_bda_word(bda::kKeyTail, bda::kKeyBuffer);
    m.set_bda_byte(bda::kKeyFlags, 0);
    pc_.interrupts().set_vector(0x16, pc_.interrupts().install_rom([this](Regs& r) { int16(r); }));
}

// Steps one word on and wraps: with the buffer at 1Eh to 3Dh, 3Ch gives 3Eh, which is the end, so
// the result is 1Eh. An offset below the start is also brought back to it.
std::uint16_t Keyboard::next(std::uint16_t off) const
{
    const Memory& m = pc_.memory();
    std::uint16_t start = m.bda_word(bda::kKeyBufferStart);
    std::uint16_t end = m.bda_word(bda::kKeyBufferEnd);
    off = static_cast<std::uint16_t>(off + 2);
    return off >= end || off < start ? start : off;
}

bool Keyboard::store(std::uint16_t code, std::uint8_t held)
{
    Memory& m = pc_.memory();
    std::uint16_t tail = m.bda_word(bda::kKeyTail);
    std::uint16_t after = next(tail);
    // One word stays free, because head equal to tail means empty.
    if (after == m.bda_word(bda::kKeyHead))
        return false;
    m.set_word(FarPtr{bda::kSegment, tail}, code);
    held_[slot(tail)] = held & key_flag::kHeldMask;
    // The tail moves last, after the code and its shift keys are in place.
    m.set_bda_word(bda::kKeyTail, after);
    return true;
}

bool Keyboard::arrive(std::uint16_t code, std::uint8_t held)
{
    Memory& m = pc_.memory();
    const std::uint8_t before = m.bda_byte(bda::kKeyFlags);
    // The intercept sees the keys held with this one in the flags; they
    // are let go again afterwards, also when the handler ends the program.
    struct Restore {
        Memory& m;
        std::uint8_t held_bits;
        // Puts back only the held bits and reads the flags afresh, so lock changes made by the
        // handler or by the Ins toggle below survive.
        ~Restore()
        {
            std::uint8_t f = m.bda_byte(bda::kKeyFlags);
            m.set_bda_byte(bda::kKeyFlags, static_cast<std::uint8_t>((f & ~key_flag::kHeldMask) | held_bits));
        }
    } restore{m, static_cast<std::uint8_t>(before & key_flag::kHeldMask)};
    m.set_bda_byte(bda::kKeyFlags,
                   static_cast<std::uint8_t>((before & ~key_flag::kHeldMask) | (held & key_flag::kHeldMask)));
    Regs r;
    // AH is 4Fh and AL the scan code: Ins, code 5200h, gives AX 4F52h. Carry starts set, so a
    // handler that leaves it alone lets the key pass.
    r.ax = static_cast<std::uint16_t>(0x4F00 | (code >> 8));
    r.carry = true;
    pc_.intr(0x15, r);
    if (!r.carry)
        return false;
    if (code == 0x5200 && (held & key_flag::kHeldMask) == 0)
        toggle(key_flag::kInsert);
    return true;
}

bool Keyboard::hold(std::uint16_t code, std::uint8_t held)
{
    // Stores directly only when no key is waiting; otherwise a new key could overtake older ones
    // as soon as the ring has room.
    if (held_keys_.empty() && store(code, held))
        return true;
    if (held_keys_.size() >= kHeldKeys)
        return false;
    held_keys_.push_back({code, held});
    return true;
}

void Keyboard::refill()
{
    while (!held_keys_.empty() && store(held_keys_.front().code, held_keys_.front().held))
        held_keys_.pop_front();
}

bool Keyboard::press(std::uint16_t code, std::uint8_t held)
{
    // True also when the intercept took the key: it was dealt with, and only a full buffer counts
    // as failure.
    return !arrive(code, held) || store(code, held);
}

void Keyboard::toggle(std::uint8_t lock)
{
    Memory& m = pc_.memory();
    m.set_bda_byte(bda::kKeyFlags, static_cast<std::uint8_t>(m.bda_byte(bda::kKeyFlags) ^ lock));
}

bool Keyboard::empty() const
{
    return pc_.memory().bda_word(bda::kKeyHead) == pc_.memory().bda_word(bda::kKeyTail);
}

std::size_t Keyboard::count() const { return pending().size(); }

std::vector<std::uint16_t> Keyboard::pending() const
{
    std::vector<std::uint16_t> out;
    const Memory& m = pc_.memory();
    std::uint16_t at = m.bda_word(bda::kKeyHead);
    std::uint16_t tail = m.bda_word(bda::kKeyTail);
    // The limit ends the walk if a program has written a head from which the steps never meet the
    // tail.
    while (at != tail && out.size() < 32) {
        out.push_back(m.word(FarPtr{bda::kSegment, at}));
        at = next(at);
    }
    return out;
}

std::optional<std::uint16_t> Keyboard::peek() const
{
    if (empty())
        return std::nullopt;
    return pc_.memory().word(FarPtr{bda::kSegment, pc_.memory().bda_word(bda::kKeyHead)});
}

std::optional<std::uint16_t> Keyboard::take()
{
    if (empty())
        return std::nullopt;
    Memory& m = pc_.memory();
    std::uint16_t head = m.bda_word(bda::kKeyHead);
    std::uint16_t code = m.word(FarPtr{bda::kSegment, head});
    std::uint8_t f = m.bda_byte(bda::kKeyFlags);
    // The shift keys stored with this key replace those of the key before; the lock bits stay.
    m.set_bda_byte(bda::kKeyFlags, static_cast<std::uint8_t>((f & ~key_flag::kHeldMask) | held_[slot(head)]));
    held_[slot(head)] = 0;
    // The head must move before refill(), which needs the place that this frees.
    m.set_bda_word(bda::kKeyHead, next(head));
    refill();
    return code;
}

void Keyboard::clear()
{
    Memory& m = pc_.memory();
    m.set_bda_word(bda::kKeyHead, m.bda_word(bda::kKeyTail));
    held_keys_.clear();
}

std::uint8_t Keyboard::flags() const { return pc_.memory().bda_byte(bda::kKeyFlags); }

std::optional<std::uint16_t> Keyboard::check()
{
    // Waiting keys come first, so the poll and the release of the shift keys happen only when no
    // key is left at all.
    refill();
    if (empty()) {
        // The keys of the previous press are let go by now.
        Memory& m = pc_.memory();
        m.set_bda_byte(bda::kKeyFlags, static_cast<std::uint8_t>(m.bda_byte(bda::kKeyFlags) & ~key_flag::kHeldMask));
        pc_.poll(PollReason::key_empty);
    }
    return peek();
}

std::uint16_t Keyboard::read()
{
    if (empty() && !pc_.front_end()) {
        // Nothing could ever type the key: end instead of waiting forever.
        ProgramExit end;
        end.kind = ProgramExit::Kind::front_end;
        end.code = 3;
        end.message = "the program waits for a key and there is no keyboard";
        throw end;
    }
    refill();
    // Polls until a key is in the ring, so take() below has one to return.
    while (empty())
        pc_.poll(PollReason::key_blocking);
    return *take();
}

void Keyboard::int16(Regs& r)
{
    switch (r.ah()) {
    case 0x00:
    case 0x10:
        r.ax = read();
        return;
    case 0x01:
    case 0x11: {
        auto code = check();
        // The zero flag set means no key, and AX then stays as it was. A key that is found stays
        // in the buffer.
        r.zero = !code;
        if (code)
            r.ax = *code;
        return;
    }
    case 0x02:
        r.set_al(flags());
        return;
    case 0x12:
        r.set_al(flags());
        // Flags with Ctrl and Alt held, 0Ch, give AH 03h and AL 0Ch.
        r.set_ah(static_cast<std::uint8_t>(((flags() & key_flag::kCtrl) ? 0x01 : 0) |
                                           ((flags() & key_flag::kAlt) ? 0x02 : 0)));
        return;
    case 0x05:
        // Goes straight to store(), so the intercept does not see a key that the program itself
        // puts in. AL is 1 when the buffer is full.
        r.set_al(store(r.cx) ? 0 : 1);
        return;
    default:
        return;
    }
}

} // namespace pc
