// msgcomp: the message compiler. Builds the installer's message file from
// message sources, writes the C++ header of the messages' names, writes a
// message cache for a message file, and lists a message file as source
// again.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "messages/message_cache.h"
#include "messages/message_file.h"
#include "messages/names_header.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"
#include "support/failure.h"
#include "support/standard_options.h"

namespace {

constexpr const char* kUsage =
    "usage: msgcomp build MESSAGE-FILE SOURCE...\n"
    "       msgcomp names HEADER SOURCE...\n"
    "       msgcomp cache CACHE-FILE MESSAGE-FILE [POOL-BOUND]\n"
    "       msgcomp list MESSAGE-FILE [SOURCE]\n";

constexpr const char* kHelp =
    "usage: msgcomp build MESSAGE-FILE SOURCE...\n"
    "       msgcomp names HEADER SOURCE...\n"
    "       msgcomp cache CACHE-FILE MESSAGE-FILE [POOL-BOUND]\n"
    "       msgcomp list MESSAGE-FILE [SOURCE]\n"
    "\n"
    "build  compiles the message sources into the installer's message file\n"
    "names  writes the C++ header that names every message of the sources\n"
    "       (left as it is when it holds that already)\n"
    "cache  writes the message cache for a message file (text pool entries 0\n"
    "       to POOL-BOUND, 2500 by default)\n"
    "list   writes a message file as source again, to SOURCE or standard output\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or a\n"
    "source is refused (the message names the file and line), 2 for a bad\n"
    "command line.\n";

std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw messages::CompileError(path + ": cannot be opened");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail bit on bytes and not on in, so it comes back as an empty string
    // and not as an error.
    if (in.bad())
        throw messages::CompileError(path + ": cannot be read");
    return bytes.str();
}

// The whole output is made before the file is opened, so a failed run never
// leaves a half-written file behind.
void write_whole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a disk that fills up at the last moment still shows in the
    // test below.
    out.close();
    if (!out)
        throw messages::CompileError(path + ": cannot be written");
}

// The messages of the sources args[1], args[2], ...
std::vector<messages::SourceMessage> read_sources(const std::vector<std::string>& args)
{
    std::vector<messages::SourceMessage> all;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto some = messages::read_source(read_whole(args[i]), args[i]);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

int build(const std::vector<std::string>& args)
{
    write_whole(args[0], messages::build_message_file(read_sources(args)));
    return 0;
}

// An unchanged header is not written again, so that a change of texts alone
// compiles none of the code that includes it.
int names(const std::vector<std::string>& args)
{
    std::string from;
    for (std::size_t i = 1; i < args.size(); ++i)
        from += (from.empty() ? "" : ", ") + std::filesystem::path(args[i]).filename().string();
    const std::string header = messages::write_names_header(read_sources(args), from);
    std::error_code absent;
    if (!std::filesystem::exists(args[0], absent) || read_whole(args[0]) != header)
        write_whole(args[0], header);
    return 0;
}

int cache(const std::vector<std::string>& args)
{
    int bound = messages::kDefaultPoolBound;
    if (args.size() == 3) {
        char* end = nullptr;
        const long value = std::strtol(args[2].c_str(), &end, 10);
        // strtol stops at the first character it cannot use: "25x" leaves end at the x and an
        // empty argument leaves it at the start, so both are refused. A number too big for long
        // comes back as LONG_MAX and fails the range test.
        if (end == args[2].c_str() || *end != '\0' || value < 1 || value > 16382)
            throw messages::CompileError("the pool bound must be a number from 1 to 16382");
        bound = static_cast<int>(value);
    }
    write_whole(args[0], messages::build_message_cache(read_whole(args[1]), bound));
    return 0;
}

int list(const std::vector<std::string>& args)
{
    const auto file = messages::read_message_file(read_whole(args[0]));
    const std::string source = messages::write_source(file.texts, "Listed from " + args[0]);
    if (args.size() == 2)
        write_whole(args[1], source);
    else
        std::cout << source;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Installed as officemail-msgcomp: the help and the messages give the
    // name the program was started under.
    const std::vector<std::string> all(argv, argv + argc);
    if (const auto done = support::standard_option_as_started(all, "msgcomp", kHelp))
        return *done;
    const std::string name = support::started_name(all, "msgcomp");
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::string command = words.empty() ? "" : words[0];
    const std::vector<std::string> args = words.empty() ? words : std::vector<std::string>(words.begin() + 1, words.end());
    try {
        if (command == "build" && args.size() >= 2)
            return build(args);
        if (command == "names" && args.size() >= 2)
            return names(args);
        if (command == "cache" && (args.size() == 2 || args.size() == 3))
            return cache(args);
        if (command == "list" && (args.size() == 1 || args.size() == 2))
            return list(args);
    } catch (const std::exception& e) {
        return support::fail(name, e.what());
    }
    return support::fail_with_usage(support::text_as_started(kUsage, "msgcomp", all), support::kUsageStatus);
}
