// Starting and ending the run's own commdrv: its program found beside the
// installer, a private folder for its socket and log, the child started
// with no descriptor of the installer and bound to the installer's life,
// the wait until it answers, and its end.
#include "installer/defaults/private_driver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "driver/client.h"
#include "driver/local_socket.h"

namespace installer {

namespace {

namespace fs = std::filesystem;

constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kStopWait = std::chrono::seconds(3);
constexpr auto kLook = std::chrono::milliseconds(10);

bool executable(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

constexpr std::string_view kFolderPrefix = "officemail-driver-";

// The folders that installers of this user killed outright left in `base`:
// a folder's name holds the number of the installer that made it, and one
// whose installer is gone and whose driver does not answer is removed.
void sweep_left_folders(const std::string& base)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kFolderPrefix))
            continue;
        const std::string rest = name.substr(kFolderPrefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const pid_t maker = static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
        if (maker <= 0 || ::kill(maker, 0) == 0 || errno != ESRCH)
            continue;
        const std::string socket = entry.path().string() + "/" + driver::kSocketName;
        if (driver::Client(socket, std::chrono::milliseconds(200)).answers())
            continue;
        fs::remove_all(entry.path(), ec);
    }
}

// A private folder for the socket, in $TMPDIR when that is absolute and
// short enough for a socket address, else in /tmp; what killed installers
// left there goes first.
std::optional<std::string> private_folder()
{
    std::vector<std::string> bases;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
        bases.emplace_back(tmp);
    bases.emplace_back("/tmp");
    for (const std::string& base : bases) {
        std::string templ = base + "/" + std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
        if (!driver::socket_path_fits(templ + "/" + driver::kSocketName))
            continue;
        sweep_left_folders(base);
        if (::mkdtemp(templ.data()))
            return templ;
    }
    return std::nullopt;
}

// The last line of the driver's log, which says why it did not start.
std::string last_log_line(const std::string& log)
{
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

// Waits for the child to end, at most `limit`; true when it did.
bool reaped(pid_t pid, std::chrono::steady_clock::duration limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kLook);
    }
}

} // namespace

std::optional<std::string> FindCommdrv(const std::string& program_dir)
{
    if (program_dir.empty())
        return std::nullopt;
    for (const fs::path& candidate : {fs::path(program_dir) / "commdrv", fs::path(program_dir) / "../driver/commdrv"}) {
        if (executable(candidate))
            return candidate.lexically_normal().string();
    }
    return std::nullopt;
}

std::unique_ptr<PrivateDriver> PrivateDriver::Start(const std::string& program_dir, std::string& why)
{
    const std::optional<std::string> program = FindCommdrv(program_dir);
    if (!program) {
        why = "commdrv is not beside the program in " + program_dir;
        return nullptr;
    }
    const std::optional<std::string> folder = private_folder();
    if (!folder) {
        why = std::string("no private folder can be made in the temporary directory: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<PrivateDriver> made(new PrivateDriver());
    made->folder_ = *folder;
    made->socket_ = *folder + "/" + driver::kSocketName;
    const std::string log = *folder + "/commdrv.log";
    std::vector<std::string> words {*program, "run", "--line", "none", "--socket", made->socket_, "--log", log};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        why = std::string("commdrv cannot be started: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        // It ends with the installer, and shares none of its descriptors:
        // its standard handles go nowhere, so nothing reaches the screen.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    made->pid_ = pid;
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < until) {
        if (driver::Client(made->socket_, std::chrono::milliseconds(200)).answers())
            return made;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            made->pid_ = -1;
            const std::string said = last_log_line(log);
            why = "commdrv did not start" + (said.empty() ? std::string() : ": " + said);
            return nullptr;
        }
        std::this_thread::sleep_for(kLook);
    }
    why = "commdrv did not answer within " + std::to_string(kStartWait.count()) + " seconds";
    return nullptr;
}

PrivateDriver::~PrivateDriver() { stop(); }

void PrivateDriver::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (!reaped(pid_, kStopWait)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
}

} // namespace installer
