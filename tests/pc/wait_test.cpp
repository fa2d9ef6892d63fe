// The machine's tick wait: it lasts the ticks asked for, midnight or not,
// runs the timer interrupt meanwhile, and ends on a clock that stands still
// once the run's time limit has passed.
#include "pc_fixture.h"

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
