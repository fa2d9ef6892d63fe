// Start-up of the fuzz targets that run a tool: before the first input the
// process moves into its scratch directory and stops printing messages.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::silence_stdout();
    fuzz_support::scratch();
    return 0;
}
