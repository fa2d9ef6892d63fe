// Where the driver's socket lives and how both sides reach it: the path
// from the environment, the socket address, and a connect that never waits.
#pragma once

#include <string>
#include <sys/types.h>

namespace driver {

// The file name of the socket inside the user's runtime directory.
inline constexpr const char* kSocketName = "commdrv.sock";

// The directory the socket lives in when the environment names none:
// "commdrv-" and the user id, in $TMPDIR when that is an absolute path,
// else in /tmp. Only its owner may use it (see check_private_dir).
std::string private_socket_dir();

// The socket path when none is given on the command line: INSTALLER_DRIVER
// when it is set and not empty, else the socket in XDG_RUNTIME_DIR when
// that is set and not empty, else the socket in private_socket_dir().
std::string socket_path_from_environment();

// `given` when it is not empty, else socket_path_from_environment(). The
// driver and every client find the socket through this one function.
std::string resolve_socket_path(const std::string& given);

// Checks that the private directory `dir` is fit for the socket: a real
// directory (not a link), owned by this user, with no access for the group
// or others. With `create`, a missing one is made (mode 700); without, a
// missing one is fit (no driver can be listening there). Gives an empty
// text when it is fit, else the reason it is refused.
std::string check_private_dir(const std::string& dir, bool create);

// check_private_dir of private_socket_dir() when `socket_path` is the
// socket in it; an empty text for a socket anywhere else, whose directory
// the user chose.
std::string check_socket_dir(const std::string& socket_path, bool create);

// Whether `path` fits into a local socket address.
bool socket_path_fits(const std::string& path);

// The user of the process at the other end of the connected local socket
// `fd` (as it was when the connection was made); -1 when it cannot be told.
uid_t peer_uid(int fd);

// Whether a peer of user `uid` is trusted: this process's own user, or root.
bool is_trusted_peer(uid_t uid);

// Connects a new stream socket to `path` (close-on-exec, non-blocking).
// Returns the descriptor, or -1 with errno set. A local connect finishes or
// fails at once, so this never waits.
int connect_local(const std::string& path);

} // namespace driver
