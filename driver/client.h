// The client side of the driver: one call of the driver's interrupt over
// the local socket, with a bounded wait. The connection is kept open between
// calls and made again when it was lost, so a driver that is restarted is
// found again, and a driver that is missing or dies gives its answer at once
// or within the wait limit, never later.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "driver/protocol.h"
#include "support/unique_fd.h"

namespace driver {

inline constexpr std::chrono::milliseconds kDefaultWait{500};

class Client {
public:
    // `socket_path` empty means the path from the environment.
    explicit Client(std::string socket_path = {}, std::chrono::milliseconds wait = kDefaultWait);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& socket_path() const { return path_; }

    // The registers out, or nothing when the driver did not answer in time.
    std::optional<Registers> try_call(const Registers& in);

    // The registers out as the caller of the interrupt sees them; without an
    // answer, those of without_driver.
    Registers call(const Registers& in);

    // Whether a driver answers on the socket now.
    bool answers();

    // The driver's status text, or nothing when no driver answers.
    std::optional<std::string> status();

    // Asks the driver to end; its last words, or nothing when none answered.
    std::optional<std::string> stop();

    // Why the last call found no driver although a program listens on the
    // socket: one of another user (neither this one nor root) serves it,
    // and is not spoken to. Empty otherwise.
    const std::string& refused() const { return refused_; }

private:
    struct Attempt {
        std::optional<Frame> frame;
        bool dead = false; // the connection was found closed before any answer
    };
    std::optional<Frame> exchange(const std::string& request);
    Attempt attempt(const std::string& request, std::chrono::steady_clock::time_point deadline);
    void disconnect();

    std::string path_;
    std::chrono::milliseconds wait_;
    support::UniqueFd fd_;
    std::string pending_; // reply bytes received beyond the frame of a call
    std::string refused_;
};

// The registers a caller sees when the driver gives no answer to `in`:
// the read-backs (F5h to FEh with AL = 1) give the driver's defaults
// (kept_values.h), so that screens drawn from them stay readable; every
// other function answers AX = FFFFh, which the line functions (0Exxh port,
// 03xxh status, 02xxh receive) report as "no line" and which tells any
// other caller that nothing was carried out. BX, CX and DX stay as they
// were.
Registers without_driver(const Registers& in);

} // namespace driver
