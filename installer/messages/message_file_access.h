// The file access of the message service, kept to the few DOS services it
// needs so that the service itself holds no file handling: the existence
// test, one read of the start of a file (the message cache), and reads of
// the open message file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace installer {

class MessageFileAccess {
public:
    virtual ~MessageFileAccess() = default;

    // Whether a file of this DOS name exists (the program's existence test).
    virtual bool exists(const std::string& name) = 0;

    // Opens the file, reads at most `max` bytes with one read and closes it.
    // Nothing when it cannot be opened or read.
    virtual std::optional<std::string> read_start(const std::string& name, std::size_t max) = 0;

    // Opens the message file for reading; false when it cannot be opened.
    // An open file stays open until close().
    virtual bool open(const std::string& name) = 0;
    // `count` bytes of the open message file from `offset`; fewer at its end
    // or on a read error.
    virtual std::string read(std::uint32_t offset, std::size_t count) = 0;
    virtual void close() = 0;
};

} // namespace installer
