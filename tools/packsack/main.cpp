// packsack info-text envelope-list mailbag-file [key]
#include <string>
#include <vector>

#include "bag/codec/codec_path.h"
#include "tools/packsack/packsack.h"

int main(int argc, char** argv)
{
    return packsack::run(std::vector<std::string>(argv, argv + argc), bag::codec_path_from_environment());
}
