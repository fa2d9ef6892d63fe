// What the installer's tests put in place of the machine's outside world:
// a resident driver that keeps what it is told and notes every call, a spy
// on one interrupt, and a key feed that types keys one at a time as the
// program asks for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "pc/machine/errors.h"
#include "pc/machine/frontend.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/dos/resident.h"

namespace test_installer {

// The resident driver as the program sees it: the signature, the value of
// each function kept (AL = 0 or an option digit) and given back (AL = 1),
// every such call noted, and the mail service's line as the test sets it:
// the answer to the port question (0E00h) and to the port status (0300h),
// with the ports asked.
class StandInDriver {
public:
    explicit StandInDriver(pc::Pc& pc) : stub_(pc, 32)
    {
        stub_.hook(0x14, stub_.install(16, "K7S", [this](pc::Regs& r) { answer(r); }));
    }
    void keep(std::uint8_t function, std::uint16_t value) { kept[function] = value; }

    std::vector<std::pair<std::uint16_t, std::uint16_t>> calls; // AX and DX, in order
    std::map<std::uint8_t, std::uint16_t> kept;                  // by function
    std::uint16_t port_answer = 0xFFFF;
    std::uint16_t status_answer = 0;
    int port_questions = 0;
    std::vector<std::uint16_t> status_ports;

private:
    void answer(pc::Regs& r)
    {
        if (r.ah() == 0x0E) {
            ++port_questions;
            r.ax = port_answer;
        } else if (r.ah() == 0x03) {
            status_ports.push_back(r.dx);
            r.ax = status_answer;
        } else {
            calls.emplace_back(r.ax, r.dx);
            if (r.al() == 1)
                r.ax = kept[r.ah()];
            else
                kept[r.ah()] = r.dx;
        }
    }

    pc::ResidentStub stub_;
};

// Watches the calls of one interrupt: each call is passed on to the handler
// that was there, then `seen` gets the registers in and out.
class InterruptSpy {
public:
    using Seen = std::function<void(const pc::Regs& in, const pc::Regs& out)>;
    InterruptSpy(pc::Pc& pc, std::uint8_t n, Seen seen) : stub_(pc, 32), seen_(std::move(seen))
    {
        const pc::FarPtr entry = stub_.install(16, "", [this, &pc](pc::Regs& r) {
            const pc::Regs in = r;
            pc.interrupts().call_far(old_, r);
            seen_(in, r);
        });
        old_ = stub_.hook(n, entry);
    }

private:
    pc::ResidentStub stub_;
    Seen seen_;
    pc::FarPtr old_ {};
};

// Types the steps one at a time, each when the program looks for a key and
// finds the buffer empty; a picture step runs when the program waits. When
// its keys are used up and the program still waits, the run ends, so that
// no test can hang.
class KeyFeed : public pc::FrontEnd {
public:
    struct Step {
        std::uint16_t code = 0;
        std::function<void()> picture; // a picture instead of a key when set
    };

    void pump(pc::Pc& pc, pc::PollReason why) override
    {
        if (why != pc::PollReason::key_empty || !pc.keyboard().empty())
            return;
        if (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            // A picture takes the place of a key: the program finds no key
            // on this look.
            if (step.picture)
                step.picture();
            else
                pc.keyboard().press(step.code);
            return;
        }
        if (++idle_polls_ > kIdleLimit) {
            pc::ProgramExit end;
            end.kind = pc::ProgramExit::Kind::script_ended;
            end.message = "the keys of the test are used up";
            throw end;
        }
    }
    void beep() override { ++beeps; }

    std::deque<Step> steps;
    int beeps = 0;

private:
    static constexpr int kIdleLimit = 50;
    int idle_polls_ = 0;
};

} // namespace test_installer
