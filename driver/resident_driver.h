// The driver as the virtual PC sees it. When a driver answers on the socket
// as the PC starts, a small resident stub is put into the PC's memory, with
// the signature "K7S" in the three bytes before the entry of its interrupt
// 14h handler, and the vector is pointed at it; every call through the
// vector then goes to the driver over the socket. When no driver answers,
// nothing is changed: the vector keeps the plain BIOS handler, which has no
// signature before it, and the installer finds no driver.
//
// When the driver goes away while the program runs, the stub answers in its
// place (client.h, without_driver): the line functions report no line, the
// read-backs give the driver's defaults (the video values those of this
// PC's display: the mode 7 buffer B000h on a monochrome one, the shadow
// buffer and flag 1 under a multitasker), and every other call answers
// FFFFh. The transcript notes each kind of call answered so once, and the
// driver's return, after which it takes the calls again.
#pragma once

#include "client.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace pc {
class Pc;
class ResidentStub;
struct Regs;
} // namespace pc

namespace driver {

inline constexpr std::string_view kSignature = "K7S";
inline constexpr std::uint8_t kDriverInterrupt = 0x14;

// The PC must outlive this object, which puts the old vector back and frees
// its stub when it goes.
class ResidentDriver {
public:
    // `socket_path` empty means the path from the environment; `wait` bounds
    // every call, so a driver that dies or hangs later answers "no line"
    // instead of holding the PC.
    explicit ResidentDriver(pc::Pc& pc, std::string socket_path = {},
                            std::chrono::milliseconds wait = kDefaultWait);
    ~ResidentDriver();
    ResidentDriver(const ResidentDriver&) = delete;
    ResidentDriver& operator=(const ResidentDriver&) = delete;

    // Whether the driver answered at start and so is in the PC's memory.
    bool loaded() const { return stub_ != nullptr; }

private:
    void handle(pc::Regs& regs);
    Registers without_driver_here(const Registers& in) const;
    void note_gone(const Registers& in, const Registers& out);

    pc::Pc& pc_;
    Client client_;
    // The kinds of call answered in the driver's place since it last
    // answered; empty while it answers.
    std::set<std::uint16_t> noted_;
    std::unique_ptr<pc::ResidentStub> stub_;
};

} // namespace driver
