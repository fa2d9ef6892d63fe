// DOS error codes, and the two exceptions of the virtual PC: the end of the
// program (DOS terminate, reached from any depth of the program) and a fault
// of the emulated machine (a call into memory that holds no code).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// The DOS error codes that the services give back; 0 is success. The
// numbers are those DOS uses, so callers may store and compare them as
// plain 16-bit codes (code(e)).
enum class Error : std::uint16_t {
    none = 0,
    invalid_function = 1,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    insufficient_memory = 8,
    invalid_block = 9,
    invalid_access = 12,
    invalid_drive = 15,
    current_directory = 16,
    not_same_device = 17,
    no_more_files = 18,
    write_protect = 19,
    drive_not_ready = 21,
    seek_error = 25,
    sharing_violation = 32,
    invalid_disk_change = 34,
    file_exists = 80,
};

constexpr std::uint16_t code(Error e) { return static_cast<std::uint16_t>(e); }
const char* describe(Error e); // "file not found", ...

// A service result: a value, or the DOS error that prevented it.
template <class T>
struct Result {
    T value{};
    Error error = Error::none;
    bool ok() const { return error == Error::none; }
};

// How a program run ended. Thrown by DOS terminate (functions 00h, 4Ch,
// 31h, interrupt 20h), by an aborted critical error and by the front ends
// (script used up, run bound reached, a signal); caught only by the runner
// (pc/runner.h), which restores the terminal, reports the keys left in the
// type-ahead buffer and writes the transcript. Programs must let it pass:
// a catch (...) in program code has to rethrow it.
struct ProgramExit {
    enum class Kind { terminate, critical_abort, script_ended, time_limit, expect_failed,
                      interrupted, front_end };
    Kind kind = Kind::terminate;
    int code = 0;          // the DOS exit code (terminate) or the host status
    std::string message;   // why, for every kind other than terminate
};

// The emulated machine cannot go on: an interrupt vector or far call leads
// to memory that holds no code. It is a fault of the program, reported by
// the runner like any uncaught error.
class Fault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pc
