// The function table of the driver's interrupt.
#include "calls.h"

#include <cstdio>

namespace driver {

namespace {

// AX = FFFFh is also what the line functions give for no line; the outcome is what tells an
// unknown call from one that was carried out.
Answer unknown(const Registers& in)
{
    Answer a {in, Outcome::unknown};
    a.out.ax = 0xFFFF;
    return a;
}

Answer done(const Registers& out)
{
    return Answer {out, Outcome::done};
}

std::uint16_t word(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint16_t>((high << 8) | low);
}

} // namespace

Calls::Calls(std::uint8_t port) : port_(port)
{
    // Slot i belongs to function kFirstKept + i; call and stored_text rely on the same offset.
    for (std::size_t i = 0; i < kept_.size(); ++i)
        kept_[i] = default_kept_value(static_cast<std::uint8_t>(kFirstKept + i));
}

Answer Calls::call(const Registers& in, Line& line)
{
    const std::uint8_t function = in.ah();
    const std::uint8_t sub = in.al();
    Registers out = in;

    switch (function) {
    case 0x02:
    case 0x03:
    case 0x0E:
        // Has to come before line_call, which looks only at what the line already holds.
        line.pump();
        return line_call(in, line);
    case 0xF1:
        // AL names the option; DX carries the program drive with it.
        option_ = sub;
        option_drive_ = in.dx;
        return done(out);
    case 0xF2:
        // This function and the two drive functions below accept only AL = 0; with another AL
        // nothing is stored.
        if (sub != 0)
            return unknown(in);
        blanker_ = in.cx;
        return done(out);
    case 0xF3:
    case 0xF4:
        if (sub != 0)
            return unknown(in);
        (function == 0xF3 ? data_drive_ : program_drive_) = in.dx;
        return done(out);
    default:
        break;
    }

    // This check keeps the index into kept_ within the array. An AL other than 0 or 1 falls
    // through to the unknown answer, and a set leaves the caller's AX as it was.
    if (is_kept_function(function)) {
        std::uint16_t& kept = kept_[function - kFirstKept];
        if (sub == 0) {
            kept = in.dx;
            return done(out);
        }
        if (sub == 1) {
            out.ax = kept;
            return done(out);
        }
    }
    return unknown(in);
}

Answer Calls::line_call(const Registers& in, Line& line) const
{
    Registers out = in;
    // Answered before DX is compared with the port, since this is the call that gives the caller
    // the port number.
    if (in.ah() == 0x0E) {
        out.ax = line.present() ? port_ : kNoLine;
        return done(out);
    }
    if (!line.present() || in.dx != port_ || line.gone()) {
        out.ax = kNoLine;
        return done(out);
    }
    if (in.ah() == 0x03) {
        // With a character waiting the status is 60h | 01h = 61h and AX is 61B0h; with none it is
        // 60B0h.
        const std::uint8_t status = kTransmitterIdle | (line.waiting() ? kDataReady : 0);
        out.ax = word(status, kModemReady);
        return done(out);
    }
    // Only function 02h is left here, because call passes on no others than 02h, 03h and 0Eh.
    return receive(in, line);
}

Answer Calls::receive(const Registers& in, Line& line) const
{
    Registers out = in;
    // Nothing waiting answers at once as a receive that timed out, whose
    // status byte has bit 7 set and so makes AX negative.
    const auto c = line.take();
    // A received 41h gives AX = 0041h; with nothing waiting AX is 8000h. The character is taken
    // from the line, so the next receive gets the one after it.
    out.ax = c ? word(0, *c) : word(kTimedOut, 0);
    return done(out);
}

std::string Calls::stored_text() const
{
    char text[256];
    // The slots are the function number less F5h: 0 to 2 are F5h to F7h, and the last three, 7 to
    // 9, are FCh to FEh. F8h to FBh are not shown. snprintf cuts the text to the buffer, so a
    // longer format needs a larger one.
    std::snprintf(text, sizeof text,
                  "option %u (drive %04Xh), blanker %u ticks, data drive %04Xh, program drive %04Xh, "
                  "colours %04Xh %04Xh, shadow %04Xh, video %04Xh:%04Xh flags %04Xh",
                  option_, option_drive_, blanker_, data_drive_, program_drive_, kept_[0], kept_[1],
                  kept_[2], kept_[0xFC - 0xF5], kept_[0xFD - 0xF5], kept_[0xFE - 0xF5]);
    return text;
}

} // namespace driver
