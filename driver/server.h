// The driver's server: it owns the socket, the serial line, the kept
// values and the log, and answers the requests of every connected client
// in one loop without threads. Only one server may own a socket path: a
// lock file beside the socket keeps a second one out, and a socket left
// behind by a driver that died is replaced. No client can take more than a
// small, fixed share of its memory or its time, whatever it sends.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/calls.h"
#include "driver/event_log.h"
#include "driver/fault_log.h"
#include "driver/line.h"
#include "support/unique_fd.h"

namespace driver {

// A server that cannot start; the text says why.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerOptions {
    std::string socket_path;
    LineChoice line;
    std::uint8_t port = 0;
    std::string log_path; // empty: standard error
};

class Server {
public:
    // Takes the lock, opens the log (only then, so that a driver that is
    // turned away touches no log), opens the line and listens on the
    // socket; throws StartError (or LineError) when any of these fails.
    // The server is ready for clients when the constructor returns.
    explicit Server(const ServerOptions& options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves until a stop request or a terminating signal. Signals must have
    // been set up with catch_signals() first.
    void run();

    // Makes SIGTERM, SIGINT and SIGHUP end run() cleanly and keeps SIGPIPE
    // from killing the process when a client goes away.
    static void catch_signals();

    // The descriptor the log is written to: its file, or standard error.
    int log_descriptor() const { return log_fd_.valid() ? log_fd_.get() : 2; }

private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        support::UniqueFd fd;          // closed once the client is done
        std::string in;
        std::string out;
        bool closing = false;          // close once `out` is sent
        Clock::time_point heard;       // when it last sent anything
        Clock::time_point partial;     // since when `in` holds part of a request
    };

    void take_lock();
    void open_log();
    void clear_stale_socket();
    void listen_on_socket();
    void accept_clients();
    void make_room();
    void serve(Connection& c, short events);
    bool receive(Connection& c);
    void take_requests(Connection& c);
    void answer(Connection& c, const Frame& request);
    void flush(Connection& c);
    void drop(Connection& c, ClientFault kind, const std::string& why);
    void drop_stalled();
    int poll_timeout() const;
    void note_line_end();
    std::string status_text() const;

    ServerOptions options_;
    support::UniqueFd log_fd_;   // the log file; none for standard error
    EventLog log_ {2};
    FaultLog faults_ {log_};
    std::string lock_path_;
    support::UniqueFd lock_fd_;
    support::UniqueFd listen_fd_;
    std::unique_ptr<Line> line_;
    Calls calls_;
    std::vector<Connection> clients_;
    bool stopping_ = false;
    bool line_end_logged_ = false;
    bool room_made_logged_ = false;
    std::bitset<0x10000> unknown_logged_; // by AX
};

} // namespace driver
