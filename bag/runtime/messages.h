// Message texts that more than one tool prints, each made in one place.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/shared_folder.h"

namespace bag {

// The usage text of a wrong argument count: `program` as it was typed and
// the tool's synopsis, blanks included.
inline std::string usage_text(std::string_view program, std::string_view synopsis)
{
    return "\nINVALID NUMBER OF PARAMETERS\nFORMAT: \" " + std::string(program) + "  " +
           std::string(synopsis) + "\"\n";
}

// The reason on standard error for a wrong argument list: `count` is
// the size of the command line with the program's name.
inline std::string wrong_argument_count(std::size_t count, std::string_view wanted)
{
    const std::size_t given = count > 0 ? count - 1 : 0;
    return std::to_string(given) + (given == 1 ? " argument" : " arguments") + " given, " + std::string(wanted) +
           " wanted";
}

// An input file that cannot be opened.
inline std::string not_valid_input(std::string_view path)
{
    return "\n " + shown(path) + " IS NOT A VALID INPUT FILE \n";
}

// An input refused for what stands at its name, and why.
inline std::string refused_input(std::string_view path, std::string_view why)
{
    return "\n " + shown(path) + " IS NOT A VALID INPUT FILE (" + std::string(why) + ") \n";
}

// The reason that an input which is a device or a socket, and may never
// end, is refused.
inline constexpr std::string_view kNotFileOrPipe = "not a regular file or pipe";

inline std::string not_file_or_pipe(std::string_view path) { return refused_input(path, kNotFileOrPipe); }

// An input that could not be read to its end.
inline std::string could_not_be_read(std::string_view path, int error)
{
    return "\n " + shown(path) + " COULD NOT BE READ (" + error_text(error) + ") \n";
}

// A file whose Ctrl-Z, with text after it, ends it for every reader early.
inline std::string ctrl_z_before_end(std::string_view path)
{
    return "\n " + shown(path) + " HOLDS A CTRL-Z BEFORE ITS END, WHERE EVERY READER STOPS; NO BAG IS ADDED \n";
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
    return "\n " + shown(path) + " IS IN USE BY ANOTHER RUN; GAVE UP WAITING \n";
}

// The reason on standard error for a lock held past the wait.
inline constexpr std::string_view kInUseReason = "in use by another run, which kept it past the wait";
// The reason on standard error for a run ended by a signal.
inline constexpr std::string_view kStoppedReason = "stopped by a termination signal";

// The reason for a failed open: what stands at the name, when that was
// refused, else the system's reason.
inline std::string open_reason(NameFault fault, int error)
{
    return fault != NameFault::none ? fault_reason(fault) : error_text(error);
}

// A failed open: `text` (the message up to the name), the name shown, the
// cause when the name was refused for what stands there (a symbolic link,
// which the tools never write through, another user's file in a shared
// folder, no regular file) and a line end; the reason on standard error.
inline void say_open_failure(std::string_view text, const std::string& path, NameFault fault, int error)
{
    const std::string note = fault != NameFault::none ? fault_note(fault) : link_refused_note(error);
    say(std::string(text) + shown(path) + note + "\n");
    explain(path, open_reason(fault, error));
}

// A failed write: `text`, the name shown and the system's reason, which
// standard error gets too.
inline void say_write_failure(std::string_view text, const std::string& path, int error)
{
    say(std::string(text) + shown(path) + " (" + error_text(error) + ")\n");
    explain(path, error_text(error));
}

// A run stopped by a termination signal before it was complete.
inline constexpr std::string_view kStoppedMessage = "\nSTOPPED BY A SIGNAL\n";

} // namespace bag
