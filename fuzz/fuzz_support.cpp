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
    // A string_view need not end in a zero byte, so its length goes along as the precision.
    std::fprintf(stderr, "check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

Scratch::Scratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "omfuzz.XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the path is taken from the pattern
    // only after this call.
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

Scratch::~Scratch()
{
    std::error_code ec;
    // The process steps out before its working directory is removed; errors go to ec because a
    // destructor must not throw.
    std::filesystem::current_path(path_.parent_path(), ec);
    std::filesystem::remove_all(path_, ec);
}

void Scratch::clear() const
{
    // What a run unpacked may carry modes that keep its owner out; the
    // owner's rights come back first so that everything can go.
    std::error_code ec;
    // The iterator opens a directory only on increment, after its entry got the rights back, so
    // even a locked folder can be entered. Symbolic links are passed over, as the change would
    // reach their target.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code mode_ec;
        if (it->is_directory(mode_ec) && !it->is_symlink(mode_ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, mode_ec);
    }
    // Only the contents go: the directory itself stays because the process works in it.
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
        // With "a\n%%\nb" the separator is found at 1, giving "a", and the search resumes at 5,
        // giving "b". Empty input gives one empty part, and a separator at the end adds an empty
        // last one.
        const std::size_t at = all.find(kPartSeparator, from);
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
    // A file that cannot be opened reads as empty, so callers that need it check for that.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

Tree snapshot(const std::filesystem::path& folder)
{
    Tree tree;
    for (auto it = std::filesystem::recursive_directory_iterator(folder); it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = std::filesystem::relative(it->path(), folder).generic_string();
        // The entry for a directory lets a comparison of two trees notice even an empty one.
        if (it->is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = read_file(it->path());
    }
    return tree;
}

void put_tree(const std::filesystem::path& folder, const Tree& tree)
{
    for (const auto& [name, bytes] : tree) {
        const std::filesystem::path path = folder / name;
        if (name.ends_with('/')) {
            std::filesystem::create_directories(path);
            continue;
        }
        // A tree may name "%DIR/MAN.K7A" without an entry "%DIR/", so the parents are made here.
        std::filesystem::create_directories(path.parent_path());
        write_file(path, bytes);
    }
}

} // namespace fuzz_support
