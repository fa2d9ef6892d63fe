// Where a program finds the data files it reads at start (translation
// tables, the message file, the installation diskettes). A file beside the executable wins, as on DOS;
// then the user's configuration directory, then the system one of the
// installation. The lookup is one small function so that every program
// searches the same places in the same order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace support {

// The host directory of the running executable with a trailing '/', as the
// system reports it (not the name it was started under); empty when it
// cannot be told. It is where a program looks first for its data files.
std::string program_dir();

// The first of `dirs` that holds an entry called `name` (a file, or a link
// to one), as that directory joined with the name; nothing when none does.
// An empty directory stands for the current one.
std::optional<std::string> find_data_file(const std::string& name, const std::vector<std::string>& dirs);

// The places a program's configuration files are searched, in order:
// `program_dir` (the executable's own directory), then
// $XDG_CONFIG_HOME/officemail/ (default ~/.config/officemail/), then the
// system configuration directory: /etc/officemail/ for a program in
// /usr/bin (the package's place for it, whatever the build's prefix), else
// that of the prefix the build was configured for (/etc/officemail/ for
// /usr, <prefix>/etc/officemail/ otherwise). Every entry ends with a slash
// except an empty `program_dir`.
std::vector<std::string> config_dirs(const std::string& program_dir);

// The places a program's shipped data is searched: `program_dir`, then the
// data directory of the installation the program lies in
// (`program_dir`/../share/officemail/ for a program in <prefix>/bin/), then
// the one of the prefix the build was configured for
// (<prefix>/share/officemail/). The second finds the data of an
// installation made with another prefix than the configured one.
std::vector<std::string> data_dirs(const std::string& program_dir);

// The user's data directory of the project: $XDG_DATA_HOME/officemail/
// (default ~/.local/share/officemail/); empty when neither XDG_DATA_HOME
// (an absolute one) nor HOME says where it is.
std::string user_data_dir();

// The places the installation diskettes are searched, each a folder that
// holds disk1, disk2 and disk3: beside the program (`program_dir`/disks/),
// beside the program's folder (`program_dir`/../disks/, as in a build
// tree), the user's data directory's disks/, then the installation's
// (`program_dir`/../lib/officemail/disks/ for a program in <prefix>/bin/,
// then the one of the prefix the build was configured for). The package
// keeps them under lib/ as they carry programs.
std::vector<std::string> disk_set_dirs(const std::string& program_dir);

} // namespace support
