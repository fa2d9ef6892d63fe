// A virtual PC for the installer's tests: drive C: on a temporary folder,
// the program started from C:\, and a clock that moves a little at every
// look, so that waits measured in ticks end at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/settings.h"
#include "test_support.h"

namespace test_pc {

struct VirtualPc {
    testing_support::TempDir c;
    std::chrono::nanoseconds now {0};
    std::unique_ptr<pc::Pc> pc;

    // `adjust` may change the machine's settings (display, country, ...)
    // before it starts.
    explicit VirtualPc(const std::function<void(pc::Config&)>& adjust = {})
    {
        pc::Config config;
        config.drives = pc::parse_drive_map("C=" + c.str());
        config.start = "C:\\INSTALL.EXE";
        config.clock_start = pc::civil_seconds(pc::DateTime {1991, 3, 5, 12, 0, 0, 0, 0});
        if (adjust)
            adjust(config);
        pc = std::make_unique<pc::Pc>(std::move(config), [this] { return now += std::chrono::milliseconds(5); });
    }
    pc::Dos& dos() { return pc->dos(); }
    // A file in C:\ by its host name.
    void put(const std::string& name, const std::string& bytes) { testing_support::write_file(c / name, bytes); }
    bool has(const std::string& name) const { return testing_support::file_exists(c / name); }
};

} // namespace test_pc
