// Fuzz target: any bytes as the setup file of the first diskette, which the
// run copies to the program drive and moves on to the data drive. After a
// finished run the data drive holds it byte for byte and the program drive
// no copy of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "installer_run.h"

using fuzz_support::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<fuzz_support::Tree> disks = fuzz_run::sample_disks();
    const std::string setup(reinterpret_cast<const char*>(data), size);
    disks[0]["K7SETUP.DAT"] = setup;
    const fuzz_run::RunEnd end = fuzz_run::install(disks);
    if (end.by_program && end.code == 0) {
        const auto moved = end.d.find("K7SETUP.DAT");
        check(moved != end.d.end() && moved->second == setup, "the setup file did not reach the data drive whole");
        check(!end.c.contains("K7SETUP.DAT"), "a copy of the setup file stayed on the program drive");
    }
    return 0;
}
