// The driver's server: it owns the socket, the serial line and the kept
// values, and answers the requests of every connected client in one loop
// without threads. Only one server may own a socket path: a lock file
// beside the socket keeps a second one out, and a socket left behind by a
// driver that died is replaced.
#pragma once

#include "calls.h"
#include "event_log.h"
#include "line.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
};

class Server {
public:
    // Takes the lock, opens the line and listens on the socket; throws
    // StartError (or LineError) when any of these fails. The server is
    // ready for clients when the constructor returns.
    Server(const ServerOptions& options, const EventLog& log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves until a stop request or a terminating signal. Signals must have
    // been set up with catch_signals() first.
    void run();

    // Makes SIGTERM, SIGINT and SIGHUP end run() cleanly and keeps SIGPIPE
    // from killing the process when a client goes away.
    static void catch_signals();

private:
    struct Connection {
        int fd = -1;
        std::string in;
        std::string out;
        bool closing = false; // close once `out` is sent
    };

    void take_lock();
    void clear_stale_socket();
    void listen_on_socket();
    void accept_clients();
    void serve(Connection& c);
    void answer(Connection& c, const Frame& request);
    void flush(Connection& c);
    void note_line_end();
    std::string status_text() const;

    ServerOptions options_;
    const EventLog& log_;
    std::string lock_path_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    std::unique_ptr<Line> line_;
    Calls calls_;
    std::vector<Connection> clients_;
    bool stopping_ = false;
    bool line_end_logged_ = false;
};

} // namespace driver
