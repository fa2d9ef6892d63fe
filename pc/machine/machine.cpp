// Construction of the virtual PC and its polling point.
#include "pc/machine/machine.h"

#include "pc/bios/bios_system.h"
#include "pc/shell/command.h"
#include "pc/bios/console.h"
#include "pc/dos/dos.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/mouse.h"
#include "pc/bios/video.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace pc {

Pc::Pc(Config config, Clock::Source time_source)
    : config_(std::move(config)),
      interrupts_(memory_),
      clock_(config_.clock_start ? *config_.clock_start : host_civil_now(), config_.speed,
             std::move(time_source)),
      drives_(config_.drives, config_.read_only, config_.free_space)
{
    if (config_.transcript)
        transcript_.open(*config_.transcript);
    dos_ = std::make_unique<Dos>(*this);
    install_system_services(*this);
    keyboard_ = std::make_unique<Keyboard>(*this);
    video_ = std::make_unique<Video>(*this);
    console_ = std::make_unique<Console>(*video_);
    mouse_ = std::make_unique<Mouse>(*this);
    command_ = std::make_unique<CommandInterpreter>(*this);
    refresh_ticks();
}

Pc::~Pc() = default;

void Pc::refresh_ticks()
{
    std::uint32_t now = clock_.ticks();
    memory_.set_bda_word(bda::kTicks, static_cast<std::uint16_t>(now & 0xFFFF));
    memory_.set_bda_word(bda::kTicks + 2, static_cast<std::uint16_t>(now >> 16));
    last_tick_ = now;
}

void Pc::poll(PollReason why)
{
    // A handler that polls (the timer interrupt drawing the clock reads the
    // time) must not start another round of polling.
    if (in_poll_)
        return;
    in_poll_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{in_poll_};
    std::uint32_t before = last_tick_;
    refresh_ticks();
    if (last_tick_ != before)
        intr(0x08);
    if (video_)
        video_->show_shadow();
    if (front_end_)
        front_end_->pump(*this, why);
}

void Pc::idle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    poll();
}

void Pc::wait_ticks(std::uint32_t ticks)
{
    wait_at_most(ticks, [] { return false; });
}

void Pc::wait_tick_change()
{
    const std::uint32_t start = clock_.ticks();
    wait_at_most(1, [this, start] { return clock_.ticks() != start; });
}

void Pc::wait_for_input(std::optional<std::uint16_t> port)
{
    const std::uint32_t start = clock_.ticks();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(config_.time_limit_s, 1));
    for (;;) {
        if (!keyboard_->empty() || clock_.ticks() != start)
            return;
        if (port) {
            Regs r;
            r.ax = 0x0300;
            r.dx = *port;
            intr(0x14, r);
            if ((r.ah() & 0x81) == 0x01)
                return;
        }
        if (std::chrono::steady_clock::now() >= give_up)
            return;
        // The front end's turn takes the keys that came; the terminal's
        // turn waits up to a millisecond for one, which paces the loop.
        poll(PollReason::key_empty);
        if (!front_end_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Pc::wait_at_most(std::uint32_t ticks, const std::function<bool()>& done)
{
    // Measured on the virtual clock's elapsed time, so that neither
    // midnight nor a program setting the time moves the end; bounded by
    // the run's time limit on the host clock, so that a clock that stands
    // still cannot hold the program.
    const auto until = clock_.elapsed_virtual() +
                       std::chrono::nanoseconds(static_cast<std::int64_t>(ticks * 65536.0 / 1193180.0 * 1e9));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(config_.time_limit_s, 1));
    poll();
    while (!done() && clock_.elapsed_virtual() < until && std::chrono::steady_clock::now() < give_up)
        idle();
}

void Pc::beep()
{
    transcript_.line("beep");
    if (front_end_)
        front_end_->beep();
}

void Pc::tone(std::uint16_t divisor, std::uint32_t ticks)
{
    out(0x43, 0xB6);
    out(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    out(0x42, static_cast<std::uint8_t>(divisor >> 8));
    out(0x61, static_cast<std::uint8_t>(in(0x61) | 3));
    wait_ticks(ticks);
    out(0x61, static_cast<std::uint8_t>(in(0x61) & ~3));
}

void Pc::console_write(std::string_view bytes)
{
    video_->teletype(bytes);
}

namespace {

// "A: disk2" or "A: no disk".
std::string drive_contents(const Drive& d)
{
    std::string text = std::string(1, d.letter) + ": ";
    text += d.ready() ? d.host_root().filename().string() : std::string("no disk");
    return text;
}

} // namespace

std::string Pc::swap_disk(char letter)
{
    drives_.swap(letter);
    const Drive* d = drives_.find(letter);
    std::string text = d ? drive_contents(*d) : std::string(1, letter) + ": no disk";
    transcript_.line("swap " + text);
    return text;
}

void Pc::add_notice(std::string text)
{
    transcript_.line("notice " + text);
    notices_.push_back(std::move(text));
}

std::optional<std::string> Pc::insert_disk(char letter, int number)
{
    if (!drives_.insert(letter, number))
        return std::nullopt;
    std::string text = drive_contents(*drives_.find(letter));
    transcript_.line("swap " + text);
    return text;
}

} // namespace pc
