// replymemo input-file output-file: appends the reply's envelope lines to
// the output file and turns every body file that the input names into a
// reply memo.
#include <cstdio>
#include <string>

#include "reply_pass.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        // The program's path as it was typed, so the user sees the command
        // they used.
        std::string program = argc > 0 && argv[0] ? argv[0] : "replymemo";
        std::string usage = "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + program +
                            "  <input file> <output file>\"\n";
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 1;
    }
    return replymemo::run(argv[1], argv[2]);
}
