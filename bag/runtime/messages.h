// Message texts that more than one tool prints, each made in one place.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "bag/runtime/dos_file.h"

namespace bag {

// The usage text of a wrong argument count: `program` as it was typed and
// the tool's synopsis, blanks included.
inline std::string usage_text(std::string_view program, std::string_view synopsis)
{
    return "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + std::string(program) + "  " +
           std::string(synopsis) + "\"\n";
}

// An input file that cannot be opened.
inline std::string not_valid_input(std::string_view path)
{
    return "\n " + std::string(path) + " IS NOT A VALID INPUT FILE \n";
}

// An input that is a device or a socket, which may never end.
inline std::string not_file_or_pipe(std::string_view path)
{
    return "\n " + std::string(path) + " IS NOT A VALID INPUT FILE (not a regular file or pipe) \n";
}

// An input that could not be read to its end.
inline std::string could_not_be_read(std::string_view path, int error)
{
    return "\n " + std::string(path) + " COULD NOT BE READ (" + error_text(error) + ") \n";
}

// The cause of a failed open, told only when it met a symbolic link at the
// name, which the tools never write through: " (...)", or nothing.
inline std::string link_refused_note(int error)
{
    return error == ELOOP ? " (" + error_text(error) + ")" : "";
}

// A run that gave up waiting for another run to let go of `path`.
inline std::string in_use_by_another_run(std::string_view path)
{
    return "\n " + std::string(path) + " IS IN USE BY ANOTHER RUN; GAVE UP WAITING \n";
}

// A run stopped by a termination signal before it was complete.
inline constexpr std::string_view kStoppedMessage = "\nSTOPPED BY A SIGNAL\n";

} // namespace bag
