// Where the driver's socket lives and how both sides reach it: the path
// from the environment, the socket address, and a connect that never waits.
#pragma once

#include <string>

namespace driver {

// The file name of the socket inside the user's runtime directory.
inline constexpr const char* kSocketName = "commdrv.sock";

// The socket path when none is given on the command line: INSTALLER_DRIVER
// when it is set and not empty, else the socket in XDG_RUNTIME_DIR. Empty
// when neither is set.
std::string socket_path_from_environment();

// `given` when it is not empty, else socket_path_from_environment().
std::string resolve_socket_path(const std::string& given);

// Whether `path` fits into a local socket address.
bool socket_path_fits(const std::string& path);

// Connects a new stream socket to `path` (close-on-exec, non-blocking).
// Returns the descriptor, or -1 with errno set. A local connect finishes or
// fails at once, so this never waits.
int connect_local(const std::string& path);

} // namespace driver
