// The message service's file access over the DOS of the virtual PC: every
// file is opened for reading in compatibility mode, names are relative to
// the current drive and directory. One name may also be taken from a
// fallback when DOS has no file of that name: the program's own copy of
// the message file, which the program finds outside the machine.
#pragma once

#include <optional>
#include <string>

#include "installer/messages/message_file_access.h"

namespace pc {
class Dos;
}

namespace installer {

class DosMessageFiles : public MessageFileAccess {
public:
    explicit DosMessageFiles(pc::Dos& dos) : dos_(dos) {}
    ~DosMessageFiles() override;
    DosMessageFiles(const DosMessageFiles&) = delete;
    DosMessageFiles& operator=(const DosMessageFiles&) = delete;

    bool exists(const std::string& name) override;
    std::optional<std::string> read_start(const std::string& name, std::size_t max) override;
    bool open(const std::string& name) override;
    std::string read(std::uint32_t offset, std::size_t count) override;
    void close() override;

    // Files called `name` (any case) that DOS does not have come from
    // `fallback`; nullptr takes the fallback away.
    void set_fallback(std::string name, MessageFileAccess* fallback);

private:
    bool falls_back(const std::string& name) const;

    std::optional<std::string> read_some(std::uint16_t handle, std::size_t count);

    pc::Dos& dos_;
    std::optional<std::uint16_t> handle_;
    std::string fallback_name_;
    MessageFileAccess* fallback_ = nullptr;
    bool fallback_open_ = false;
};

} // namespace installer
