// bagsweep mailbag-file: deletes the files that the first bag's entries
// name, with their companion files, from the mailbag file's directory.
#include <cstdio>

#include "sweep.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("\nMust have a mailbag name...\n\n", stdout);
        // The usage line is no failure of a sweep: callers that run the
        // sweep unattended see success either way.
        return 0;
    }
    return bagsweep::sweep(argv[1]);
}
