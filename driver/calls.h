// The driver's interrupt functions: what each call does with the registers
// in and what it gives back. The settings functions keep their values for
// as long as the driver runs; the line functions answer from the serial
// line in the manner of the BIOS serial services.
#pragma once

#include "kept_values.h"
#include "line.h"
#include "protocol.h"

#include <array>
#include <cstdint>
#include <string>

namespace driver {

// Register values the line functions give.
inline constexpr std::uint16_t kNoLine = 0xFFFF;      // no line, line gone, or another port
inline constexpr std::uint8_t kDataReady = 0x01;      // line status: a character is waiting
inline constexpr std::uint8_t kTransmitterIdle = 0x60; // line status: holding and shift registers empty
inline constexpr std::uint8_t kModemReady = 0xB0;     // modem status: carrier, data set ready, clear to send
inline constexpr std::uint8_t kTimedOut = 0x80;       // line status of a receive with nothing waiting

struct Answer {
    Registers out;
    Outcome outcome = Outcome::done;
};

class Calls {
public:
    // `port` is the port number the line answers to.
    explicit Calls(std::uint8_t port);

    // Carries out one call. The line is read first, so that a status or a
    // receive sees what has arrived up to now.
    Answer call(const Registers& in, Line& line);

    // The values kept so far, one line of text.
    std::string stored_text() const;

private:
    Answer line_call(const Registers& in, Line& line) const;
    Answer receive(const Registers& in, Line& line) const;

    std::uint8_t port_;
    std::uint8_t option_ = 0;
    std::uint16_t option_drive_ = 0;
    std::uint16_t blanker_ = 0;
    std::uint16_t data_drive_ = 0;
    std::uint16_t program_drive_ = 0;
    // Functions F5h to FEh each keep one value: set with AL = 0, read with
    // AL = 1; they start from the defaults of kept_values.h.
    std::array<std::uint16_t, kLastKept - kFirstKept + 1> kept_ {};
};

} // namespace driver
