// The message service's file access over the DOS of the virtual PC: every
// file is opened for reading in compatibility mode, names are relative to
// the current drive and directory.
#pragma once

#include <optional>

#include "installer/cmnsubs/message_file_access.h"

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

private:
    std::optional<std::string> read_some(std::uint16_t handle, std::size_t count);

    pc::Dos& dos_;
    std::optional<std::uint16_t> handle_;
};

} // namespace installer
