// bagmail export --mbox|--maildir|--eml TARGET MAILBAG, bagmail import --list ENV.LST MESSAGE...
#include <string>
#include <vector>

#include "tools/bagmail/bagmail.h"

int main(int argc, char** argv)
{
    return bagmail::run(std::vector<std::string>(argv, argv + argc), bag::codec_path_from_environment());
}
