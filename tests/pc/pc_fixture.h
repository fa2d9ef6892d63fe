// A virtual PC on temporary folders for the unit tests: C: and D: on
// folders of their own, A: with two disk folders, and a clock that moves
// only when the test says so.
#pragma once

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "test_support.h"

#include <chrono>
#include <memory>
#include <ostream>

namespace pc {
inline void PrintTo(Error e, std::ostream* os) { *os << code(e) << " (" << describe(e) << ")"; }
} // namespace pc

namespace pc_test {

struct Machine {
    testing_support::TempDir tmp;
    std::chrono::nanoseconds now{0};
    std::unique_ptr<pc::Pc> pc;

    std::string c() const { return tmp / "c"; }
    std::string d() const { return tmp / "d"; }
    std::string disk(int n) const { return tmp / ("disk" + std::to_string(n)); }

    explicit Machine(pc::Config config = {})
    {
        for (const auto& dir : {c(), d(), disk(1), disk(2)})
            std::filesystem::create_directories(dir);
        if (config.drives.empty())
            config.drives = pc::parse_drive_map("A=" + disk(1) + "|" + disk(2) + ";C=" + c() + ";D=" + d());
        if (!config.clock_start)
            config.clock_start = pc::civil_seconds(pc::DateTime{1991, 3, 5, 12, 0, 0, 0, 0});
        pc = std::make_unique<pc::Pc>(std::move(config), [this] { return now; });
    }
    pc::Dos& dos() { return pc->dos(); }
    void advance(std::chrono::nanoseconds by) { now += by; }
};

} // namespace pc_test
