// The program's entry layer: the first code that runs. It looks at the
// machine (display adapter, interrupt vectors, mouse driver, DOS version,
// expanded memory), keeps what it found, and hands over to the installer's
// start-up. Two conditions end the program here: a DOS older than 3.0, and
// an expanded-memory manager that fails a request.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine/memory.h"

namespace pc {
class Pc;
}

namespace installer {

// What the entry layer notes about the machine at the start.
struct EntryState {
    bool ega = false; // an EGA or later adapter answered

    pc::FarPtr vector66 {}, vector16 {}, vector15 {};

    bool mouse = false;
    pc::FarPtr mouse_handler {}; // the mouse driver's user event handler at entry
    std::uint16_t mouse_mask = 0;

    std::uint8_t dos_major = 0;
    std::uint16_t psp = 0;
    std::array<std::uint8_t, 1024> vector_table {};  // all 256 vectors
    std::array<std::uint8_t, pc::kDosDataSize> dos_data {};

    bool ems = false; // a manager of version 3.2 or later
    std::uint8_t ems_version = 0; // BCD: major in the high nibble
    std::uint16_t ems_frame = 0, ems_total = 0, ems_free = 0;

    std::array<std::uint8_t, 256> psp_copy {};
};

// Runs the entry checks in their order and gives what they found; ends the
// program (exit code 0) on a DOS older than 3.0 or a failing expanded-memory
// manager.
EntryState EntryChecks(pc::Pc& pc);

// The exact texts of the two ends.
inline constexpr const char* kDosVersionText = "DOS 3.00 or later required";
inline constexpr const char* kSwapErrorText = "Error during swap with expanded memory or disk file.";
inline constexpr const char* kTerminateText = "Attempting to terminate process.";

} // namespace installer
