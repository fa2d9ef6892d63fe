// The machine's tick wait: it lasts the ticks asked for, midnight or not,
// runs the timer interrupt meanwhile, and ends on a clock that stands still
// once the run's time limit has passed; the input loops' wait, which ends
// at a key, at line data or at the next tick.
#include "pc_fixture.h"

#include "pc/bios/keyboard.h"
#include "pc/machine/frontend.h"

#include <gtest/gtest.h>

namespace {

// A front end under which the machine's clock moves one step at every
// polling point, as if the host took that long between two polls.
struct Stepper : pc::FrontEnd {
    pc_test::Machine& m;
    std::chrono::nanoseconds step;
    Stepper(pc_test::Machine& machine, std::chrono::nanoseconds by) : m(machine), step(by) {}
    void pump(pc::Pc&, pc::PollReason) override { m.advance(step); }
};

pc::Config starting_at(int hour, int minute, int second)
{
    pc::Config config;
    config.clock_start = pc::civil_seconds(pc::DateTime{1991, 3, 5, hour, minute, second, 0, 0});
    return config;
}

} // namespace

TEST(WaitTicks, LastsTheTicksAskedForAndRunsTheTimerMeanwhile)
{
    constexpr auto kStep = std::chrono::milliseconds(5);
    struct Case {
        pc::Config config;
        std::uint32_t ticks;
    } cases[] = {
        {starting_at(12, 0, 0), 18},
        {starting_at(23, 59, 59), 36}, // the tick count starts again at midnight
        {starting_at(12, 0, 0), 0},
    };
    for (auto& c : cases) {
        pc_test::Machine m(c.config);
        Stepper stepper(m, kStep);
        int timer_calls = 0;
        m.pc->interrupts().set_vector(0x1C, m.pc->interrupts().install_rom([&](pc::Regs&) { ++timer_calls; }));
        m.pc->set_front_end(&stepper);
        m.pc->wait_ticks(c.ticks);
        m.pc->set_front_end(nullptr);

        const auto wanted = m.pc->clock().real_duration_of_ticks(c.ticks);
        EXPECT_GE(m.now, wanted) << c.ticks;
        EXPECT_LE(m.now, wanted + kStep) << c.ticks;
        // One timer call a polling point at which the count moved: the
        // last tick may pass in the wait's last turn.
        EXPECT_GE(timer_calls + 1, static_cast<int>(c.ticks)) << c.ticks;
    }
}

TEST(WaitTicks, AClockThatStandsStillHoldsTheWaitOnlyForTheTimeLimit)
{
    pc::Config config;
    config.time_limit_s = 1;
    pc_test::Machine m(config);
    m.pc->wait_ticks(18 * 60);
    EXPECT_EQ(m.now, std::chrono::nanoseconds(0));
}

namespace {

// A front end whose turns step the clock and, at turn `key_at`, type a key.
struct Turns : pc::FrontEnd {
    pc_test::Machine& m;
    std::chrono::nanoseconds step;
    int key_at;
    int turns = 0;
    Turns(pc_test::Machine& machine, std::chrono::nanoseconds by, int key_turn = -1)
        : m(machine), step(by), key_at(key_turn)
    {
    }
    void pump(pc::Pc& pc, pc::PollReason) override
    {
        m.advance(step);
        if (++turns == key_at)
            pc.keyboard().press(0x1E61);
    }
};

} // namespace

// The input loops' wait ends at whichever comes first: a key, data on the
// line the loop watches (interrupt 14h function 03h reporting data ready),
// or the next tick; a line that answers "no line" (FFFFh, time-out bit set)
// or another port's data does not end it.
TEST(WaitForInput, EndsAtAKeyAtLineDataOrAtTheNextTick)
{
    const auto tick = std::chrono::nanoseconds(54'925'494);
    const auto step = std::chrono::microseconds(500);
    struct Case {
        const char* what;
        int key_turn;                 // the turn that types a key, -1 for none
        std::optional<std::uint16_t> port;
        int data_at_call;             // the status call that reports data on port 1, 0 never
        std::uint16_t idle_status;    // the status before that
        bool ends_before_the_tick;
    } cases[] = {
        {"a key", 3, std::nullopt, 0, 0x6000, true},
        {"line data", -1, 1, 4, 0x6000, true},
        {"nothing: the next tick", -1, 1, 0, 0x6000, false},
        {"no line", -1, 1, 0, 0xFFFF, false},
        {"data on another port", -1, 2, 4, 0x6000, false},
        {"no port watched", -1, std::nullopt, 4, 0x6000, false},
    };
    for (const auto& c : cases) {
        pc_test::Machine m;
        // Starts the wait just after a tick began.
        m.advance(tick + std::chrono::microseconds(10));
        m.pc->poll();
        int status_calls = 0;
        m.pc->interrupts().set_vector(0x14, m.pc->interrupts().install_rom([&](pc::Regs& r) {
            if (r.ah() != 0x03)
                return;
            ++status_calls;
            r.ax = c.data_at_call != 0 && status_calls >= c.data_at_call && r.dx == 1 ? 0x6100 : c.idle_status;
        }));
        Turns turns(m, step, c.key_turn);
        m.pc->set_front_end(&turns);
        const std::uint32_t before = m.pc->clock().ticks();
        const auto started = m.now;
        m.pc->wait_for_input(c.port);
        m.pc->set_front_end(nullptr);
        EXPECT_EQ(m.pc->clock().ticks() == before, c.ends_before_the_tick) << c.what;
        EXPECT_LT(m.now - started, tick + step) << c.what;
        EXPECT_EQ(!m.pc->keyboard().empty(), c.key_turn > 0) << c.what;
        if (!c.port) {
            EXPECT_EQ(status_calls, 0) << c.what;
        }
    }
}

TEST(WaitForInput, AClockThatStandsStillHoldsItOnlyForTheTimeLimit)
{
    pc::Config config;
    config.time_limit_s = 1;
    pc_test::Machine m(config);
    const auto started = std::chrono::steady_clock::now();
    m.pc->wait_for_input(1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
