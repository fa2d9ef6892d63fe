// Fuzz target: any bytes as the item list of the first diskette: the items
// whose pieces the disk rounds look for on each diskette, join into part
// files and finish at the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<fuzz_support::Tree> disks = fuzz_run::sample_disks();
    disks[0]["K7ITEMS.LST"] = std::string(reinterpret_cast<const char*>(data), size);
    fuzz_run::install(disks);
    return 0;
}
