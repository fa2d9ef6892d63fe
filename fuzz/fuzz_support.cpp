// The scratch directory, input splitting and checks of the fuzz targets.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fuzz_support {

void check(bool ok, std::string_view what)
{
    if (ok)
        return;
    // A string_view need not end in a NUL, so the precision argument bounds what is printed.
    std::fprintf(stderr, "check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

Scratch::Scratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "omfuzz.XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so `pattern` must be writable and afterwards holds
    // the real name.
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

Scratch::~Scratch()
{
    std::error_code ec;
    // Step out before deleting the working directory; the error_code overloads keep a failure from
    // throwing out of the destructor.
    std::filesystem::current_path(path_.parent_path(), ec);
    std::filesystem::remove_all(path_, ec);
}

void Scratch::clear() const
{
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        std::filesystem::remove_all(entry.path());
}

std::set<std::string> Scratch::names() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.insert(entry.path().filename().string());
    return names;
}

Scratch& scratch()
{
    // Made on the first call and removed at normal exit; an abort in check() skips the destructor
    // and leaves the directory behind.
    static Scratch dir;
    return dir;
}

void silence_stdout()
{
    check(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence standard output");
}

std::vector<std::string> split_parts(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = all.find(kPartSeparator, from);
        // With no separator left, `at` is npos and the oversized count is clamped to the rest.
        // "a\n%%\nb" splits at 1, resumes at 5 and gives "a", "b"; empty input gives one empty
        // part, so parts[0] always exists.
        parts.emplace_back(all.substr(from, at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + kPartSeparator.size();
    }
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "cannot write a scratch file");
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that is empty or cannot be opened inserts nothing, so both return an empty string.
    all << in.rdbuf();
    return all.str();
}

} // namespace fuzz_support
