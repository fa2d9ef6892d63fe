// Texts of the DOS error codes, for messages and transcripts.
#include "pc/machine/errors.h"

namespace pc {

// Maps each named code to a fixed text. The pointers lead to string literals, which last for the
// whole run, so callers neither free nor copy them.
const char* describe(Error e)
{
    // Without a default label, compilers can warn when a new Error value has no text here.
    switch (e) {
    case Error::none: return "no error";
    case Error::invalid_function: return "invalid function";
    case Error::file_not_found: return "file not found";
    case Error::path_not_found: return "path not found";
    case Error::too_many_open_files: return "too many open files";
    case Error::access_denied: return "access denied";
    case Error::invalid_handle: return "invalid handle";
    case Error::insufficient_memory: return "insufficient memory";
    case Error::invalid_block: return "invalid memory block";
    case Error::invalid_access: return "invalid access code";
    case Error::invalid_drive: return "invalid drive";
    case Error::current_directory: return "attempt to remove the current directory";
    case Error::not_same_device: return "not the same device";
    case Error::no_more_files: return "no more files";
    case Error::write_protect: return "write-protected disk";
    case Error::drive_not_ready: return "drive not ready";
    case Error::seek_error: return "seek error";
    case Error::sharing_violation: return "sharing violation";
    case Error::invalid_disk_change: return "invalid disk change";
    case Error::file_exists: return "file exists";
    }
    // Reached by a number that has no name in Error, since an enum may hold any 16-bit value: 7
    // cast to Error ends here.
    return "unknown error";
}

} // namespace pc
