// Port input and output of the virtual PC: display status, timer channel
// 2 and the speaker gate.
#include "pc/machine/machine.h"

#include "pc/machine/frontend.h"

namespace pc {

std::uint8_t Pc::in(std::uint16_t port)
{
    switch (port) {
    case 0x3DA:
    case 0x3BA:
        // Bit 0: display enable off (horizontal retrace); bit 3: vertical
        // retrace. Alternate them so that both "wait while" and "wait
        // until" loops end.
        retrace_ ^= 0x09;
        return retrace_;
    case 0x61:
        return speaker_gate_;
    default:
        return 0xFF;
    }
}

void Pc::out(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x43:
        // A control word for channel 2 starts a new divisor, low byte first.
        if ((value & 0xC0) == 0x80)
            timer2_high_next_ = false;
        return;
    case 0x42:
        if (!timer2_high_next_)
            timer2_divisor_ = static_cast<std::uint16_t>((timer2_divisor_ & 0xFF00) | value);
        else
            timer2_divisor_ = static_cast<std::uint16_t>((timer2_divisor_ & 0x00FF) | (value << 8));
        timer2_high_next_ = !timer2_high_next_;
        return;
    case 0x61: {
        bool was_on = (speaker_gate_ & 3) == 3;
        speaker_gate_ = value;
        if (!was_on && (value & 3) == 3) {
            unsigned hz = timer2_divisor_ ? 1193180u / timer2_divisor_ : 0;
            transcript_.line("beep " + std::to_string(hz) + " Hz");
            if (front_end_)
                front_end_->beep();
        }
        return;
    }
    default:
        return;
    }
}

} // namespace pc
