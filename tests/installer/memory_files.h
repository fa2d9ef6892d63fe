// An in-memory stand-in for the message service's file access, which counts
// what the service does with the files.
#pragma once

#include <map>
#include <set>
#include <string>

#include "installer/messages/message_file_access.h"

namespace test_files {

// Keeps file contents in a map of strings and counts the calls, so that a test can tell a pooled
// or cached text from a fresh read. Lookups go through key(), which raises the letters a to z.
// open() points open_ at the mapped string, read() cuts pieces from it and close() clears it,
// while read_start() works without an open file and has its own counter.
class MemoryFiles : public installer::MessageFileAccess {
public:
    std::map<std::string, std::string> files;   // by upper-case name
    // Names here must be in upper case. exists() still reports such a file, but open() and
    // read_start() fail on it.
    std::set<std::string> unopenable;
    int reads = 0;        // reads of the open message file
    int opens = 0;
    int closes = 0;
    int cache_reads = 0;
    bool is_open = false;

    bool exists(const std::string& name) override { return files.count(key(name)) != 0; }

    std::optional<std::string> read_start(const std::string& name, std::size_t max) override
    {
        ++cache_reads;
        auto it = files.find(key(name));
        if (it == files.end() || unopenable.count(key(name)))
            return std::nullopt;
        return it->second.substr(0, max);
    }

    bool open(const std::string& name) override
    {
        ++opens;
        auto it = files.find(key(name));
        is_open = it != files.end() && !unopenable.count(key(name));
        // This is a pointer into the map, not a copy, so an entry must not be erased while its
        // file is open.
        open_ = is_open ? &it->second : nullptr;
        return is_open;
    }

    std::string read(std::uint32_t offset, std::size_t count) override
    {
        ++reads;
        if (open_ == nullptr || offset >= open_->size())
            return {};
        // substr() shortens a count that runs past the end, so the result can be shorter than
        // asked.
        return open_->substr(offset, count);
    }

    void close() override
    {
        ++closes;
        is_open = false;
        open_ = nullptr;
    }

private:
    static std::string key(std::string name)
    {
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return name;
    }
    const std::string* open_ = nullptr;
};

} // namespace test_files
