// Fuzz target: any bytes as the move list of the first diskette, which the
// run copies to the program drive and reads in its data-drive phase: each
// line an archive on the program drive to unpack onto the data drive. The
// program drive holds the data archive of an earlier installation, so that
// the sample list's line finds its archive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<fuzz_support::Tree> disks = fuzz_run::sample_disks();
    disks[0]["K7MOVE.LST"] = std::string(reinterpret_cast<const char*>(data), size);
    fuzz_support::Tree c = fuzz_run::user_files();
    c["MAIL/DATA.K7A"] = "the data archive of an earlier installation";
    fuzz_run::install(disks, c);
    return 0;
}
