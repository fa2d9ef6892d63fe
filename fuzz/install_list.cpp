// Fuzz target: any bytes as the installation list on every diskette of the
// sample set: its colour line, read at start, and its directory entries,
// which the run makes on the program and data drives and whose archives it
// looks for on each diskette.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<fuzz_support::Tree> disks = fuzz_run::sample_disks();
    const std::string list(reinterpret_cast<const char*>(data), size);
    for (fuzz_support::Tree& disk : disks)
        disk["INSTALL.LST"] = list;
    fuzz_run::install(disks);
    return 0;
}
