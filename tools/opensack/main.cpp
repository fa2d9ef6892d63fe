// opensack mailbag-file envelope-file [decode-option [key]]
#include <string>
#include <vector>

#include "opensack.h"

int main(int argc, char** argv)
{
    return opensack::run(std::vector<std::string>(argv, argv + argc));
}
