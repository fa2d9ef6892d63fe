// The record of what the installation run made, and its undo: files the
// run made are deleted, directories it made are removed with everything
// in them, files it replaced get their old content back. Everything goes
// through DOS, so the undo sees the disks as the run saw them.
#include "installer/k7inst/run_steps.h"

#include <algorithm>

#include "installer/cmnsubs/services.h"
#include "installer/function/file_helpers.h"
#include "installer/function/national_case.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Keeps what the run did to the disks and takes it back on an undo. Steps that write a file call
// before_write first, a created directory is reported afterwards, and the work of a command is
// found by comparing a directory's entries before and after it. Paths are held in upper case, so
// spellings that differ only in the case of a to z count as one. A path under a directory the run
// made needs no entry of its own, since it goes with that directory.
pc::Dos& dos() { return current_services().pc().dos(); }

std::string key_of(std::string path)
{
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return path;
}

std::string joined(const std::string& directory, const std::string& name)
{
    return directory.ends_with('\\') ? directory + name : directory + "\\" + name;
}

// A DOS search returns plain files whatever the mask; these bits add hidden files, system files
// and directories, any of which would keep a directory from being removed.
constexpr std::uint8_t kAllEntries = pc::attr::kHidden | pc::attr::kSystem | pc::attr::kDirectory;

bool is_directory(const std::string& path)
{
    const auto a = dos().attributes(path);
    return a.ok() && (a.value & pc::attr::kDirectory) != 0;
}

void remove_file(const std::string& path)
{
    // DOS refuses to delete a read-only file, so the attributes are cleared first.
    dos().set_attributes(path, 0);
    dos().remove(path);
}

// Removes `directory` and everything below it.
void remove_tree(const std::string& directory)
{
    // The entries are collected in full before the first deletion, so the search does not run over
    // a directory that is changing under it.
    pc::FindState state;
    std::vector<std::pair<std::string, bool>> found;
    for (auto f = dos().find_first(joined(directory, "*.*"), kAllEntries, state); f.ok(); f = dos().find_next(state))
        if (f.value.name != "." && f.value.name != "..")
            found.emplace_back(joined(directory, f.value.name), (f.value.attributes & pc::attr::kDirectory) != 0);
    for (const auto& [path, sub] : found) {
        if (sub)
            remove_tree(path);
        else
            remove_file(path);
    }
    // DOS removes only an empty directory, so this comes last.
    toolbox().directory(pc::Toolbox::DirOp::remove, directory);
}

} // namespace

RunRecord& run_record()
{
    static RunRecord record;
    return record;
}

void RunRecord::before_write(const std::string& path)
{
    const std::string key = key_of(path);
    // Only the first write counts: by a second one the file holds the run's own text, which must
    // not be saved as the old content.
    if (made(key) || replaced_.contains(key))
        return;
    if (CountFiles(key) > 0)
        replaced_[key] = ReadSmallFile(key);
    else
        files_.push_back(key);
}

void RunRecord::made_directory(const std::string& path)
{
    const std::string key = key_of(path);
    if (!made(key))
        directories_.push_back(key);
}

bool RunRecord::made(const std::string& path) const
{
    const std::string key = key_of(path);
    if (std::find(files_.begin(), files_.end(), key) != files_.end())
        return true;
    return std::any_of(directories_.begin(), directories_.end(), [&](const std::string& d) {
        // The backslash test keeps "C:\K70" from counting as part of "C:\K7", while "C:\K7\A" does
        // count.
        return key == d || (key.size() > d.size() && key.starts_with(d) && key[d.size()] == '\\');
    });
}

std::set<std::string> RunRecord::entries(const std::string& directory)
{
    std::set<std::string> names;
    pc::FindState state;
    for (auto f = dos().find_first(joined(directory, "*.*"), kAllEntries, state); f.ok(); f = dos().find_next(state))
        if (f.value.name != "." && f.value.name != "..")
            names.insert(f.value.name);
    return names;
}

void RunRecord::note_new_entries(const std::string& directory, const std::set<std::string>& before)
{
    // Looks one level deep: a new subdirectory is noted as a whole, and remove_tree later takes
    // its contents.
    for (const std::string& name : entries(directory)) {
        if (before.contains(name))
            continue;
        const std::string path = key_of(joined(directory, name));
        if (made(path))
            continue;
        if (is_directory(path))
            directories_.push_back(path);
        else
            files_.push_back(path);
    }
}

void RunRecord::undo()
{
    for (auto f = files_.rbegin(); f != files_.rend(); ++f)
        if (CountFiles(*f) > 0)
            remove_file(*f);
    // Newest first, so a subdirectory noted after its parent goes before it; one that is already
    // gone is skipped.
    for (auto d = directories_.rbegin(); d != directories_.rend(); ++d)
        if (is_directory(*d))
            remove_tree(*d);
    pc::Toolbox& box = toolbox();
    for (const auto& [path, content] : replaced_) {
        const auto h = box.create(path);
        if (!h.ok())
            continue;
        box.write(h.value, content);
        box.close(h.value);
    }
    clear();
}

void RunRecord::clear()
{
    files_.clear();
    directories_.clear();
    replaced_.clear();
}

} // namespace installer
