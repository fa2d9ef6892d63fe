// How a small program (the disk set's programs, the message compiler, the
// driver) reports a failure: one line on standard error, "program: why",
// perhaps followed by its usage text, written in one piece, and an exit
// status. Every such program goes through these, so that its messages
// have one shape and one place.
//
// The statuses: 1 when the program could not do what it was asked, 2 for a
// command line it cannot read (msgcomp, commdrv). The disk set's programs
// end a bad command line with 1 as well: the installation's command lines
// run them as DOS programs, whose callers tell success from failure only,
// and their documentation promises 1 for every failure.
#pragma once

#include <string_view>

namespace support {

inline constexpr int kFailureStatus = 1;
inline constexpr int kUsageStatus = 2;

// Writes "program: why" and a line end to standard error and gives
// `status`, for `return support::fail(...)`.
int fail(std::string_view program, std::string_view why, int status = kFailureStatus);

// The same line followed by `usage` as it stands.
int fail_with_usage(std::string_view program, std::string_view why, std::string_view usage, int status);

// `usage` alone, as it stands.
int fail_with_usage(std::string_view usage, int status);

} // namespace support
