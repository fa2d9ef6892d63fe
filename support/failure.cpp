// The failure line of a small program, written to standard error in one
// call so that lines of programs sharing the stream do not mix.
#include "support/failure.h"

#include <cstdio>
#include <string>

namespace support {

namespace {

int write_out(const std::string& text, int status)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return status;
}

} // namespace

int fail(std::string_view program, std::string_view why, int status)
{
    return fail_with_usage(program, why, {}, status);
}

int fail_with_usage(std::string_view program, std::string_view why, std::string_view usage, int status)
{
    std::string text;
    text.reserve(program.size() + why.size() + usage.size() + 3);
    text.append(program).append(": ").append(why).append("\n").append(usage);
    return write_out(text, status);
}

int fail_with_usage(std::string_view usage, int status)
{
    return write_out(std::string(usage), status);
}

} // namespace support
