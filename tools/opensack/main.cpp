// opensack mailbag-file envelope-file [decode-option [key]]
#include <string>
#include <vector>

#include "bag/codec/codec_path.h"
#include "tools/opensack/opensack.h"

// Passes run() the arguments, program name first, and the environment's codec path, returning its
// status.
int main(int argc, char** argv)
{
    return opensack::run(std::vector<std::string>(argv, argv + argc), bag::codec_path_from_environment());
}
