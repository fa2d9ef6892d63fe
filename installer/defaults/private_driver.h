// A resident driver of the run's own, for a run that finds none: commdrv,
// the one that comes with the program (beside it, or in the driver folder
// of the build tree it lies in), started in the foreground as a child with
// no line, its socket and log in a private folder of the temporary
// directory. It ends when the object goes, whatever ended the run, and the
// kernel ends it should the installer die first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace installer {

// The commdrv that comes with the program in `program_dir`.
std::optional<std::string> FindCommdrv(const std::string& program_dir);

class PrivateDriver {
public:
    // Starts it and waits until it answers (a few seconds at most);
    // nullptr with `why` set when it cannot be found or does not start.
    static std::unique_ptr<PrivateDriver> Start(const std::string& program_dir, std::string& why);
    ~PrivateDriver();
    PrivateDriver(const PrivateDriver&) = delete;
    PrivateDriver& operator=(const PrivateDriver&) = delete;

    const std::string& socket() const { return socket_; }

private:
    PrivateDriver() = default;
    // Ends the child and removes the folder.
    void stop();

    pid_t pid_ = -1;
    std::string folder_;
    std::string socket_;
};

} // namespace installer
