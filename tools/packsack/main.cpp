// packsack info-text envelope-list mailbag-file [key]
#include <string>
#include <vector>

#include "packsack.h"

int main(int argc, char** argv)
{
    return packsack::run(std::vector<std::string>(argv, argv + argc));
}
