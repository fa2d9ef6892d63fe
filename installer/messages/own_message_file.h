// The program's own copy of the message file, outside the virtual PC: the
// one beside the program or in the installation's data directory. The
// message service falls back to it when the directory the program started
// from holds no message file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "installer/messages/message_file_access.h"

namespace installer {

class OwnMessageFile : public MessageFileAccess {
public:
    explicit OwnMessageFile(std::string host_path) : path_(std::move(host_path)) {}

    // The first copy beside `program_dir` or in the data directory of the
    // installation; nothing when there is none.
    static std::optional<OwnMessageFile> find(const std::string& program_dir);

    const std::string& path() const { return path_; }

    bool exists(const std::string& name) override;
    std::optional<std::string> read_start(const std::string& name, std::size_t max) override;
    bool open(const std::string& name) override;
    std::string read(std::uint32_t offset, std::size_t count) override;
    void close() override;

private:
    std::string path_;
    std::ifstream in_;
};

} // namespace installer
