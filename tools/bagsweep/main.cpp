// bagsweep mailbag-file
#include <string>
#include <vector>

#include "tools/bagsweep/bagsweep.h"

// Copies argv, program name included, and exits with run()'s status.
int main(int argc, char** argv)
{
    return bagsweep::run(std::vector<std::string>(argv, argv + argc));
}
