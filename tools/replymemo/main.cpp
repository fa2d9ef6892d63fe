// replymemo input-file output-file
#include <string>
#include <vector>

#include "replymemo.h"

// Passes on argv with the program name, so run() expects three entries.
int main(int argc, char** argv)
{
    return replymemo::run(std::vector<std::string>(argv, argv + argc));
}
