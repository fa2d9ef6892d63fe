// The wire protocol between the driver and its clients over the local
// socket. Every message is a frame: one kind byte, a 16-bit little-endian
// payload length and the payload. A client sends a call (the four registers
// in), a status query or a stop request; the driver answers each with one
// frame. A frame the driver cannot understand gets an error frame, after
// which the driver closes the connection, because a byte stream cannot be
// trusted to find the next frame boundary once one frame was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

// The registers a call passes in and gets back. The driver's functions read
// and write only these four.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    friend bool operator==(const Registers&, const Registers&) = default;
};

// Frame kinds. Requests come from clients, replies from the driver.
enum class Kind : std::uint8_t {
    call = 'C',      // request: the registers in (8 bytes)
    status = 'S',    // request: no payload; answered with a text
    stop = 'Q',      // request: no payload; answered with a text, then the driver ends
    registers = 'R', // reply: outcome byte, then the registers out (9 bytes)
    text = 'T',      // reply: a text for the user
    error = 'E',     // reply: what was wrong with the request; the connection then closes
};

// The outcome byte of a registers reply.
enum class Outcome : std::uint8_t {
    done = 0,    // a function the driver knows
    unknown = 1, // a function the driver does not know: AX came back as FFFFh
};

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 4096;
inline constexpr std::size_t kRegistersSize = 8;

struct Frame {
    Kind kind = Kind::error;
    std::string payload;
};

// Encodes a frame; the payload is cut to kMaxPayload bytes.
std::string encode(Kind kind, std::string_view payload);
std::string encode_call(const Registers& in);
std::string encode_registers(Outcome outcome, const Registers& out);

std::string registers_bytes(const Registers& r);
Registers registers_from(std::string_view bytes); // needs kRegistersSize bytes

// The result of looking for one frame at the front of a byte buffer.
struct Parse {
    enum class State { incomplete, frame, malformed } state = State::incomplete;
    Frame frame;              // when state is frame
    std::size_t used = 0;     // bytes the frame took from the buffer
    std::string problem;      // when state is malformed
};

// Takes one request frame from the front of `buffer`, checking that its kind
// is a request kind and that its payload has the size that kind needs.
Parse parse_request(std::string_view buffer);

// Takes one reply frame from the front of `buffer`, with the same checks for
// reply kinds.
Parse parse_reply(std::string_view buffer);

} // namespace driver
