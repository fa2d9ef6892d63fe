// Frame encoding and the checks that decide whether a frame is well formed.
#include "protocol.h"

#include <cstdio>

namespace driver {

namespace {

// Writes the low byte first whatever the byte order of the machine: 1234h goes out as 34h, 12h.
// get_word reads the same order.
void put_word(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The caller makes sure that `at + 1` lies inside `bytes`. The casts to unsigned char matter where
// char is signed: a low byte of 80h or more would otherwise be sign-extended and fill the high
// byte with ones.
std::uint16_t get_word(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The payload size each kind needs, or -1 when any size up to kMaxPayload will do.
long payload_size(Kind kind)
{
    switch (kind) {
    case Kind::call:
        return static_cast<long>(kRegistersSize);
    case Kind::registers:
        // One byte more than a call, for the outcome that encode_registers puts in front of the
        // registers.
        return static_cast<long>(kRegistersSize + 1);
    case Kind::status:
    case Kind::stop:
        return 0;
    case Kind::text:
    case Kind::error:
        return -1;
    }
    return -1;
}

std::string hex_byte(unsigned v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", v & 0xFFu);
    return text;
}

// Takes at most one frame from the front of `buffer`. While bytes are still missing it returns the
// untouched default result, so the caller can add input and try again from the same start. After a
// whole frame, `used` says how many bytes to drop; anything behind them belongs to the next frame.
Parse parse_frame(std::string_view buffer, bool want_request)
{
    Parse result;
    if (buffer.empty())
        return result;

    const auto raw_kind = static_cast<unsigned char>(buffer[0]);
    const auto kind = static_cast<Kind>(raw_kind);
    const bool is_request = kind == Kind::call || kind == Kind::status || kind == Kind::stop;
    const bool is_reply = kind == Kind::registers || kind == Kind::text || kind == Kind::error;
    // The first byte is enough to refuse a frame, including a valid kind that travels in the wrong
    // direction, such as a reply sent to the driver.
    if (want_request ? !is_request : !is_reply) {
        result.state = Parse::State::malformed;
        result.problem = "unknown frame kind " + hex_byte(raw_kind);
        return result;
    }
    if (buffer.size() < kHeaderSize)
        return result;

    const std::size_t length = get_word(buffer, 1);
    const long needed = payload_size(kind);
    // The length is judged before the payload has arrived; otherwise a reader would go on waiting
    // for bytes of a frame that can never be valid.
    if ((needed >= 0 && length != static_cast<std::size_t>(needed)) || length > kMaxPayload) {
        result.state = Parse::State::malformed;
        result.problem = "frame kind " + hex_byte(raw_kind) + " with a payload of " +
                         std::to_string(length) + " bytes";
        return result;
    }
    if (buffer.size() < kHeaderSize + length)
        return result;

    result.state = Parse::State::frame;
    result.frame.kind = kind;
    result.frame.payload = std::string(buffer.substr(kHeaderSize, length));
    result.used = kHeaderSize + length;
    return result;
}

} // namespace

std::string encode(Kind kind, std::string_view payload)
{
    // A longer payload is cut rather than refused. This keeps the length field equal to what
    // follows it and within the limit that parse_frame accepts.
    if (payload.size() > kMaxPayload)
        payload = payload.substr(0, kMaxPayload);
    std::string out;
    out.reserve(kHeaderSize + payload.size());
    out.push_back(static_cast<char>(kind));
    put_word(out, static_cast<std::uint16_t>(payload.size()));
    out.append(payload);
    return out;
}

// The order AX, BX, CX, DX is part of the format: registers_from picks the words up at offsets 0,
// 2, 4 and 6.
std::string registers_bytes(const Registers& r)
{
    std::string out;
    put_word(out, r.ax);
    put_word(out, r.bx);
    put_word(out, r.cx);
    put_word(out, r.dx);
    return out;
}

// Needs at least 8 bytes and does not check for them. parse_frame has already fixed the size of a
// call's payload; in a registers reply the outcome byte comes first and must be skipped before the
// rest is passed here.
Registers registers_from(std::string_view bytes)
{
    return Registers{get_word(bytes, 0), get_word(bytes, 2), get_word(bytes, 4), get_word(bytes, 6)};
}

std::string encode_call(const Registers& in)
{
    return encode(Kind::call, registers_bytes(in));
}

std::string encode_registers(Outcome outcome, const Registers& out)
{
    std::string payload(1, static_cast<char>(outcome));
    payload += registers_bytes(out);
    return encode(Kind::registers, payload);
}

Parse parse_request(std::string_view buffer)
{
    return parse_frame(buffer, true);
}

Parse parse_reply(std::string_view buffer)
{
    return parse_frame(buffer, false);
}

} // namespace driver
