// The virtual PC: one object that owns the emulated memory, the interrupt
// table, the clock, the drives, DOS, the BIOS services and the front end
// hook. Programs get a Pc& and reach every service through it, either by
// register (intr) or through the typed interfaces of each part.
//
// Polling points: whenever a program looks for input or time (keyboard,
// mouse, tick count, idle calls, waits), the Pc calls poll(), which brings
// the tick count in the BIOS data area up to date, runs the user timer
// interrupt (1Ch) when ticks have passed, and lets the front end take its
// turn (read keys, draw the screen, run the script). There are no threads.
#pragma once

#include "pc/machine/clock.h"
#include "pc/machine/frontend.h"
#include "pc/dos/drives.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"
#include "pc/machine/settings.h"
#include "pc/machine/transcript.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class CommandInterpreter;
class Console;
class Dos;
class Keyboard;
class Mouse;
class Video;

class Pc {
public:
    explicit Pc(Config config, Clock::Source time_source = {});
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    const Config& config() const { return config_; }
    Memory& memory() { return memory_; }
    Interrupts& interrupts() { return interrupts_; }
    Clock& clock() { return clock_; }
    Drives& drives() { return drives_; }
    Dos& dos() { return *dos_; }
    Transcript& transcript() { return transcript_; }
    Keyboard& keyboard() { return *keyboard_; }
    Video& video() { return *video_; }
    Console& console() { return *console_; }
    Mouse& mouse() { return *mouse_; }
    CommandInterpreter& command() { return *command_; }

    // INT n.
    void intr(std::uint8_t n, Regs& regs) { interrupts_.call(n, regs); }
    void intr(std::uint8_t n) { Regs r; interrupts_.call(n, r); }

    void poll(PollReason why = PollReason::time);
    // Gives up the time slice (the multitasker pause and the idle calls):
    // a short sleep on the host, then a polling point.
    void idle();
    // Waits until `ticks` clock ticks have passed, polling all the while;
    // the one wait for every caller. It never lasts longer than the run's
    // time limit (Config::time_limit_s) of host time, even when the clock
    // does not move.
    void wait_ticks(std::uint32_t ticks);
    // Waits until the tick count moves on: at most one tick, within the
    // same time limit.
    void wait_tick_change();
    // The wait of an input loop: until a key is in the type-ahead buffer,
    // data waits on serial line `port` (when one is given: interrupt 14h
    // function 03h with DX = port reports data ready, AH bit 0, without
    // the time-out bit 7, which also marks a line that is not there), or
    // the tick count moves on, whichever comes first; within the same
    // time limit. The line is asked once each turn of the front end,
    // whose turn waits for a key up to a millisecond in the terminal, so
    // that a loop waiting here answers at once and leaves the host's
    // processor alone meanwhile.
    void wait_for_input(std::optional<std::uint16_t> port = std::nullopt);

    // The speaker: one short beep, or a tone of timer divisor `divisor`
    // (1193180 / divisor Hz) for `ticks` clock ticks. Each goes into the
    // transcript; the terminal front end rings the terminal's bell.
    void beep();
    void tone(std::uint16_t divisor, std::uint32_t ticks);

    // The I/O ports that programs of this kind touch directly (ports.cpp):
    // the display status ports 3DAh and 3BAh, whose retrace bits change on
    // every read so that a wait for the retrace ends; timer channel 2 (42h,
    // 43h) and the speaker gate (61h): turning the speaker on sounds the
    // tone of the divisor last loaded into channel 2. Other ports read FFh.
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    void set_front_end(FrontEnd* front_end) { front_end_ = front_end; }
    FrontEnd* front_end() const { return front_end_; }

    // Text that DOS writes to the console (standard output, functions 02h
    // and 09h); goes to the screen through the video BIOS.
    void console_write(std::string_view bytes);

    // Swaps the disk in a diskette drive and notes it in the transcript;
    // gives the text that tells what is in the drive now.
    std::string swap_disk(char letter);
    // Puts disk `number` (from 1; 0 = none) into a diskette drive and notes
    // it in the transcript; the text that tells what is in the drive now,
    // or nullopt when the drive has no such disk.
    std::optional<std::string> insert_disk(char letter, int number);

    // Notices for the user that the runner shows on standard error once
    // the front end has let go of the terminal (each is noted in the
    // transcript when it is added).
    void add_notice(std::string text);
    const std::vector<std::string>& notices() const { return notices_; }

private:
    // Polls until `done` holds or `ticks` ticks have passed, within the
    // run's time limit.
    void wait_at_most(std::uint32_t ticks, const std::function<bool()>& done);
    void refresh_ticks();

    Config config_;
    Memory memory_;
    Interrupts interrupts_;
    Clock clock_;
    Drives drives_;
    Transcript transcript_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<Mouse> mouse_;
    std::unique_ptr<CommandInterpreter> command_;
    FrontEnd* front_end_ = nullptr;
    std::uint32_t last_tick_ = 0;
    bool in_poll_ = false;
    std::uint8_t retrace_ = 0;
    std::uint16_t timer2_divisor_ = 0;
    bool timer2_high_next_ = false;
    std::uint8_t speaker_gate_ = 0;
    std::vector<std::string> notices_;
};

} // namespace pc
