// Drive map, diskette swapping and DOS path resolution.
#include "pc/dos/drives.h"

#include "pc/dos/dos_names.h"

#include <algorithm>
#include <map>

namespace pc {

bool leads_inside(const fs::path& link, const fs::path& root)
{
    std::error_code ec;
    // canonical follows every link and fails when the target is missing, so a dangling link counts
    // as not inside.
    fs::path target = fs::canonical(link, ec);
    if (ec)
        return false;
    // The root is made canonical too; otherwise a root reached through a link would never match
    // its own contents.
    fs::path base = fs::canonical(root, ec);
    if (ec)
        return false;
    // Paths are compared by component, not by character: /pc/cd is not inside /pc/c, although the
    // text begins the same.
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return b == base.end();
}

// Collects entries in a map keyed by DOS name, which finds clashes and gives the sorted order. A
// directory that cannot be opened yields an empty list.
std::vector<HostEntry> list_dos_view(const fs::path& dir, const fs::path& root)
{
    std::map<std::string, HostEntry> view;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code type_ec;
        bool is_dir = it->is_directory(type_ec);
        // These tests follow links, so sockets, devices and dangling links drop out here.
        if (!is_dir && !it->is_regular_file(type_ec))
            continue;
        if (it->is_symlink(type_ec) && !leads_inside(it->path(), root))
            continue;
        std::string host_name = it->path().filename().string();
        auto dos = dos_name_of_host(host_name);
        if (!dos)
            continue;
        // The winner does not depend on the order the host lists entries in. README.TXT beats
        // Readme.txt, and of Readme.txt and readme.txt the first wins because 'R' sorts before
        // 'r'.
        auto found = view.find(*dos);
        if (found != view.end()) {
            std::string other = found->second.host.filename().string();
            bool mine_exact = host_name == *dos;
            bool other_exact = other == *dos;
            if (other_exact || (!mine_exact && other < host_name))
                continue;
        }
        view[*dos] = HostEntry{it->path(), *dos, is_dir};
    }
    std::vector<HostEntry> out;
    out.reserve(view.size());
    for (auto& [name, entry] : view)
        out.push_back(std::move(entry));
    return out;
}

// Expects a name already cut and upper-cased, since it is compared exactly.
std::optional<HostEntry> lookup_dos_name(const fs::path& dir, const fs::path& root, std::string_view dos_name)
{
    // The exact upper-case host name is the common case; try it before
    // reading the whole directory.
    std::error_code ec;
    fs::path direct = dir / host_name_of_dos(dos_name);
    auto status = fs::status(direct, ec);
    if (!ec && (fs::is_regular_file(status) || fs::is_directory(status))) {
        // status described the link's target, so symlink_status is needed to see the link itself.
        // A link leading outside falls through to the full listing, where another spelling may
        // still supply the name.
        if (!fs::is_symlink(fs::symlink_status(direct, ec)) || leads_inside(direct, root))
            return HostEntry{direct, std::string(dos_name), fs::is_directory(status)};
    }
    for (auto& entry : list_dos_view(dir, root)) {
        if (entry.dos_name == dos_name)
            return entry;
    }
    return std::nullopt;
}

// symlink_status does not follow the link, so even a dangling one is found.
bool hidden_from_dos(const fs::path& host)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(host, ec));
}

// An existing entry keeps its own host spelling, which may be lower case; only a new name is built
// from the DOS form.
fs::path Location::host_path() const
{
    if (entry)
        return entry->host;
    if (name.empty())
        return host_dir;
    return host_dir / host_name_of_dos(name);
}

// With an empty name the result ends in a backslash, as in "C:\DIR\".
std::string Location::dos_path() const
{
    std::string out;
    out.push_back(drive ? drive->letter : '?');
    out += ":\\";
    for (const auto& d : dirs)
        out += d + "\\";
    out += name;
    return out;
}

Drives::Drives(const std::vector<DriveSpec>& specs, const std::set<char>& read_only,
               const std::map<char, std::uint64_t>& free_space)
{
    for (const auto& spec : specs) {
        Drive d;
        d.letter = spec.letter;
        d.diskette = spec.letter == 'A' || spec.letter == 'B';
        if (d.diskette) {
            d.disks = spec.folders;
            d.inserted = d.disks.empty() ? -1 : 0;
        } else if (!spec.folders.empty()) {
            d.root = spec.folders.front();
        }
        d.read_only = read_only.count(spec.letter) != 0;
        if (auto it = free_space.find(spec.letter); it != free_space.end())
            d.free_space = it->second;
        drives_.push_back(std::move(d));
    }
    // last() relies on this order, and so does the fallback to the front drive below.
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    // Start on C: when it exists, else on the first hard drive, else on A:.
    current_ = 0;
    // Zero stands for "none yet". With A, D and E the loop takes D and keeps it; a C is taken
    // whatever came before.
    for (const auto& d : drives_) {
        if (d.letter == 'C' || (current_ == 0 && !d.diskette))
            current_ = d.letter;
    }
    if (current_ == 0 && !drives_.empty())
        current_ = drives_.front().letter;
}

// The pointer leads into drives_, which is filled only in the constructor, so a Location can hold
// on to it while this object lives.
Drive* Drives::find(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    for (auto& d : drives_) {
        if (d.letter == letter)
            return &d;
    }
    return nullptr;
}

const Drive* Drives::find(char letter) const { return const_cast<Drives*>(this)->find(letter); }

bool Drives::select(char letter)
{
    Drive* d = find(letter);
    if (!d)
        return false;
    // The drive's own letter is stored, so current_ is upper case even when the caller passed 'c'.
    current_ = d->letter;
    return true;
}

char Drives::last() const { return drives_.empty() ? 'A' : drives_.back().letter; }

void Drives::swap(char letter)
{
    Drive* d = find(letter);
    if (!d || !d->diskette)
        return;
    int count = static_cast<int>(d->disks.size());
    // With three disks the index runs 0, 1, 2, -1 and then 0 again; with an empty list it stays at
    // -1.
    d->inserted = d->inserted + 1 >= count ? (d->inserted == -1 && count > 0 ? 0 : -1) : d->inserted + 1;
    d->cwd.clear();
}

bool Drives::insert(char letter, int number)
{
    Drive* d = find(letter);
    if (!d || !d->diskette || number < 0 || number > static_cast<int>(d->disks.size()))
        return false;
    // This must compare before the index changes: putting the same disk back keeps its current
    // directory.
    if (d->inserted != number - 1)
        d->cwd.clear();
    d->inserted = number - 1;
    return true;
}

// Only the part before the first dot counts, so NUL.TXT is NUL. The comparison is exact, so the
// name must be upper case.
bool Drives::is_device(std::string_view name) const
{
    const std::string_view base = name.substr(0, name.find('.'));
    return std::find(devices_.begin(), devices_.end(), base) != devices_.end();
}

Result<Location> Drives::locate(std::string_view path, bool wildcards)
{
    Location loc;
    char letter = current_;
    if (path.size() >= 2 && path[1] == ':') {
        letter = path[0];
        path.remove_prefix(2);
    }
    loc.drive = find(letter);
    if (!loc.drive)
        return {{}, Error::path_not_found};
    // This check must precede host_root(), which uses the inserted index without testing for -1.
    if (!loc.drive->ready())
        return {{}, Error::drive_not_ready};

    // Split into components; an absolute path starts at the root, a
    // relative one at the drive's current directory.
    std::vector<std::string_view> parts;
    bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    bool names_dir = path.empty() || path.back() == '\\' || path.back() == '/';
    std::size_t start = absolute ? 1 : 0;
    // Running up to and including size() makes a trailing separator yield a final empty part: "A\"
    // gives "A" and "", and the latter is dropped below. An empty part in the middle, as in
    // "A\\B", is refused later.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (names_dir && !parts.empty() && parts.back().empty())
        parts.pop_back();
    // Two separators alone still leave one empty part after the pop, and are taken as the root.
    if (absolute && parts.size() == 1 && parts[0].empty())
        parts.clear();

    // This is a copy, so resolving a path never moves the drive's current directory.
    std::vector<std::string> dirs = absolute ? std::vector<std::string>{} : loc.drive->cwd;
    const fs::path& root = loc.drive->host_root();
    fs::path host = root;
    // Walk the current directory first so that its host names are found.
    for (const auto& d : dirs) {
        auto e = lookup_dos_name(host, root, d);
        if (!e || !e->directory)
            return {{}, Error::path_not_found};
        host = e->host;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // After a trailing separator no part counts as last, so "DIR\" requires DIR to be an
        // existing directory.
        bool last = i + 1 == parts.size() && !names_dir;
        std::string_view part = parts[i];
        if (part.empty())
            return {{}, Error::path_not_found};
        if (part == "." || part == "..") {
            // ".." at the root stays at the root, as on DOS: no path
            // leads out of its drive.
            if (part == ".." && !dirs.empty()) {
                // dirs and host move in step, one component each, so parent_path undoes exactly
                // one lookup.
                dirs.pop_back();
                host = host.parent_path();
            }
            continue;
        }
        auto cut = cut_to_83(part, last && wildcards);
        if (!cut.ok())
            return {{}, Error::path_not_found};
        if (last) {
            loc.name = cut.value;
            break;
        }
        if (is_device(cut.value))
            return {{}, Error::path_not_found};
        auto e = lookup_dos_name(host, root, cut.value);
        if (!e || !e->directory)
            return {{}, Error::path_not_found};
        dirs.push_back(cut.value);
        host = e->host;
    }
    loc.dirs = std::move(dirs);
    loc.host_dir = host;
    if (!loc.name.empty()) {
        std::string base = loc.name.substr(0, loc.name.find('.'));
        if (is_device(base))
            loc.device = base;
        // A missing entry is no error by itself: the caller gets the name without an entry and may
        // create it.
        if (loc.device.empty() && !has_wildcards(loc.name)) {
            loc.entry = lookup_dos_name(host, root, loc.name);
            if (!loc.entry && hidden_from_dos(host / host_name_of_dos(loc.name)))
                return {{}, Error::access_denied};
        }
    }
    return {std::move(loc)};
}

} // namespace pc
