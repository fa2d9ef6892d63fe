// Making the work folders of a command, handing them what it may change
// and read, and mapping its drives to them while it runs.
#include "installer/run/work_folders.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "installer/journal/host_paths.h"
#include "installer/journal/run_rollback.h"
#include "installer/program/program.h"
#include "installer/run/work_folder_parts.h"
#include "pc/dos/drives.h"
#include "pc/machine/machine.h"
#include "pc/shell/command.h"

namespace installer {

namespace {

namespace fs = std::filesystem;

// The host folder that `drive`'s root stands for.
void set_host_root(pc::Drive& drive, const fs::path& folder)
{
    // A diskette drive keeps one host folder per disk, so only the entry of the inserted disk is
    // swapped.
    if (drive.diskette)
        drive.disks[static_cast<std::size_t>(drive.inserted)] = folder;
    else
        drive.root = folder;
}

// Carries one command through its work folders: prepare() fills and maps them, the command runs,
// map_back() restores the drive map, and then merge() moves the result out or put_back_moved()
// returns what was moved in. The destructor deletes whatever is still in the folders, so anything
// worth keeping must have left them by then.
class WorkFolders {
public:
    // The line and the targets are held by reference and must outlive this object.
    WorkFolders(Program& program, const std::string& line, const CommandTargets& targets)
        : pc_(program.pc()), record_(run_record(program)), line_(line), targets_(targets)
    {
    }
    // The drives mapped back, the folders gone.
    ~WorkFolders();
    // A copy would map back and delete the same folders a second time.
    WorkFolders(const WorkFolders&) = delete;
    WorkFolders& operator=(const WorkFolders&) = delete;

    // Makes the folders, hands them what the command is given and maps the
    // drives to them; false when a folder cannot be made or filled.
    bool prepare();
    void map_back();
    bool merge() { return MergeWorkFolders(pc_.drives(), folders_); }
    // The files the run made and moved in go back where they stood.
    void put_back_moved();

private:
    // Null when the command has no target on that drive. Handing over a target then fails, while a
    // file to be read is simply left where it is.
    WorkFolder* folder_for(char drive);
    // The directory `names` in `w`, made with those on the way.
    host::Fd make_directories(WorkFolder& w, std::span<const std::string> names);
    bool hand_file(const std::string& path);
    bool hand_directory(const std::string& path);
    // A copy of the drive's file `names`, which the command reads.
    bool copy_read(WorkFolder& w, const std::vector<std::string>& names);
    bool copy_read_host(const fs::path& file);
    bool copy_read_dos(const std::string& word);

    pc::Pc& pc_;
    RunRecord& record_;
    const std::string& line_;
    const CommandTargets& targets_;
    std::vector<WorkFolder> folders_;
};

WorkFolders::~WorkFolders()
{
    // The drives must point at their own folders again before the work folders vanish. This also
    // covers the early returns, where prepare() gave up halfway and some entries have no open
    // folder.
    map_back();
    for (const WorkFolder& w : folders_)
        if (w.folder)
            host::remove_tree(w.root, w.name);
}

void WorkFolders::map_back()
{
    for (WorkFolder& w : folders_) {
        pc::Drive* drive = pc_.drives().find(w.drive);
        if (w.mapped && drive)
            set_host_root(*drive, w.original);
        // Clearing the flag makes the destructor's second call do nothing after an explicit one.
        w.mapped = false;
    }
}

WorkFolder* WorkFolders::folder_for(char drive)
{
    for (WorkFolder& w : folders_)
        if (w.drive == drive)
            return &w;
    return nullptr;
}

host::Fd WorkFolders::make_directories(WorkFolder& w, std::span<const std::string> names)
{
    // The walk starts from a duplicate, because each step replaces and closes the descriptor it
    // stands on, and the work folder's own must stay open. With no names the result is the work
    // folder itself.
    host::Fd here(::fcntl(w.folder.get(), F_DUPFD_CLOEXEC, 0));
    for (const std::string& name : names) {
        if (!here)
            break;
        // Targets often share directories, so one that already exists is simply entered.
        if (::mkdirat(here.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return host::Fd();
        here = host::open_child(here.get(), name);
    }
    return here;
}

bool WorkFolders::hand_file(const std::string& path)
{
    const std::optional<HostPlace> place = HostPlaceOf(pc_.drives(), path);
    WorkFolder* w = place ? folder_for(place->drive) : nullptr;
    if (!w || place->names.empty())
        return false;
    const host::Fd into = make_directories(*w, all_but_last(place->names));
    if (!into)
        return false;
    const host::Fd from = host::open_below(w->root, all_but_last(place->names));
    const std::string& name = place->names.back();
    const host::Entry e = from ? host::entry_of(from.get(), name) : host::Entry {};
    // The directories above it have been made all the same, so the command can create the file
    // there.
    if (e.kind != host::Kind::file)
        return true; // nothing there to hand over
    // A file this run made has no earlier state to keep, so a rename is enough; a part file that
    // grows from disk to disk is thus not copied each round. Any other file is copied, and the
    // original stays on the drive until the merge has noted it in the journal.
    CarriedFile carried {place->names, path, record_.made(path), {}};
    if (carried.moved) {
        if (::renameat(from.get(), name.c_str(), into.get(), name.c_str()) != 0)
            return false;
    } else {
        if (!host::copy_file(from.get(), name, into.get(), name, SafeMode(e.mode), false))
            return false;
        // Taken after the copy is complete: the merge compares inode, size and times with this
        // entry and leaves the drive's file alone when the command did not touch the copy.
        carried.copy = host::entry_of(into.get(), name);
    }
    w->carried.push_back(std::move(carried));
    return true;
}

bool WorkFolders::hand_directory(const std::string& path)
{
    const std::optional<HostPlace> place = HostPlaceOf(pc_.drives(), path);
    WorkFolder* w = place ? folder_for(place->drive) : nullptr;
    // Only the directory itself is made, without its contents from the drive. The merge later
    // descends into it if the drive has it too, or else moves it there whole.
    return w && make_directories(*w, place->names);
}

bool WorkFolders::copy_read(WorkFolder& w, const std::vector<std::string>& names)
{
    const std::string key = NamesKey(names);
    if (names.empty() || w.read_only.contains(key))
        return true;
    // A file already handed over for change must not be copied over, nor listed as read-only,
    // since the merge would then drop the command's result.
    if (carried_at(w, names))
        return true;
    const host::Fd from = host::open_below(w.root, all_but_last(names));
    const host::Entry e = from ? host::entry_of(from.get(), names.back()) : host::Entry {};
    // A word may name a file the command has yet to create, or a directory, so this is no failure.
    if (e.kind != host::Kind::file)
        return true;
    const host::Fd into = make_directories(w, all_but_last(names));
    if (!into || !host::copy_file(from.get(), names.back(), into.get(), names.back(), SafeMode(e.mode), false))
        return false;
    // The merge passes over the names in this set, so a change to such a copy never reaches the
    // drive.
    w.read_only.insert(key);
    return true;
}

bool WorkFolders::copy_read_host(const fs::path& file)
{
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (error)
        return true;
    for (WorkFolder& w : folders_) {
        // The work folder lies in the drive's folder as a real path.
        const fs::path below = real.lexically_relative(w.host.parent_path());
        // With the drive's folder at /d/c, /d/c/BIN/X.EXE gives BIN/X.EXE and is copied, while
        // /d/tools/X.EXE gives ../tools/X.EXE and is tried against the next folder.
        if (below.empty() || *below.begin() == "..")
            continue;
        std::vector<std::string> names;
        for (const fs::path& part : below)
            names.push_back(part.string());
        return copy_read(w, names);
    }
    return true;
}

bool WorkFolders::copy_read_dos(const std::string& word)
{
    // The shortest word that names something on a drive is like "C:X"; switches and names without
    // a drive letter are passed over.
    if (word.size() < 3 || word[1] != ':')
        return true;
    WorkFolder* w = folder_for(static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))));
    const std::optional<HostPlace> place = w ? HostPlaceOf(pc_.drives(), word) : std::nullopt;
    return !place || copy_read(*w, place->names);
}

bool WorkFolders::prepare()
{
    pc::Drives& drives = pc_.drives();
    // One folder per drive, whatever the case of the letter: C:\A\X and c:\B share the folder for
    // C.
    std::set<char> letters;
    for (const auto* list : {&targets_.named, &targets_.added_to, &targets_.unpacked_into})
        for (const std::string& path : *list)
            if (path.size() >= 2 && path[1] == ':')
                letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    for (const char letter : letters) {
        // Adding the next entry may move the vector's elements, so this reference holds for one
        // round only; pointers from folder_for are taken after the loop.
        WorkFolder& w = folders_.emplace_back();
        w.drive = letter;
        w.root = record_.folder_of(letter);
        // A drive that refuses writes gets no work folder: the command
        // could write nothing there.
        const pc::Drive* drive = drives.find(letter);
        if (!drive || !drive->ready() || drive->read_only || w.root < 0)
            return false;
        w.name = record_.next_work_folder_name();
        // The journal line comes before the directory, so that a crash between the two cannot
        // leave a folder the journal does not know.
        record_.before_work_folder(letter, w.name);
        if (::mkdirat(w.root, w.name.c_str(), 0700) != 0)
            return false;
        w.folder = host::open_child(w.root, w.name);
        std::error_code error;
        // Remembered while the drive still has its own folder, for map_back() to restore.
        w.original = drive->host_root();
        w.host = fs::canonical(w.original, error) / w.name;
        if (!w.folder || error)
            return false;
    }
    // Changeable files go in before the copies for reading, because copy_read() skips a name only
    // once it is listed as carried.
    for (const std::string& path : targets_.named)
        if (!hand_file(path))
            return false;
    for (const auto* list : {&targets_.added_to, &targets_.unpacked_into})
        for (const std::string& path : *list)
            if (!hand_directory(path))
                return false;

    // What the command reads from a drive it writes: its program, the
    // files its arguments and its input name, and the current directory.
    const pc::ParsedCommand command = pc::CommandInterpreter::parse(line_);
    // The search gives a host path, found through the drives as they stand before the mapping, so
    // it is matched against the drive folders instead of being read as a DOS path.
    if (!command.words.empty())
        if (const auto program = pc_.command().find_program(command.words[0]); program && !copy_read_host(*program))
            return false;
    for (std::size_t i = 1; i < command.words.size(); ++i)
        if (!copy_read_dos(command.words[i]))
            return false;
    if (command.input && !copy_read_dos(*command.input))
        return false;
    // The current directory must exist in the work folder too, or the drive would stand in a
    // missing directory once mapped. A cwd of A, B on C gives C:\A\B\.
    if (WorkFolder* current = folder_for(drives.current())) {
        std::string path = std::string(1, current->drive) + ":\\";
        for (const std::string& dir : drives.find(current->drive)->cwd)
            path += dir + "\\";
        const std::optional<HostPlace> place = HostPlaceOf(drives, path);
        if (place && !make_directories(*current, place->names))
            return false;
    }

    // Mapping comes last, since every lookup above must find the drives' real folders; a failure
    // before this point leaves the drive map untouched.
    for (WorkFolder& w : folders_) {
        set_host_root(*drives.find(w.drive), w.host);
        w.mapped = true;
    }
    return true;
}

void WorkFolders::put_back_moved()
{
    for (const WorkFolder& w : folders_)
        for (const CarriedFile& c : w.carried) {
            // Copies can go with the folder, as their originals never left the drive.
            if (!c.moved)
                continue;
            const host::Fd from = host::open_below(w.folder.get(), all_but_last(c.names));
            const host::Fd to = host::open_below(w.root, all_but_last(c.names));
            // After a merge that failed partway, a file already moved out is missing here and is
            // left in its place.
            if (from && to && host::entry_of(from.get(), c.names.back()).kind == host::Kind::file)
                ::renameat(from.get(), c.names.back().c_str(), to.get(), c.names.back().c_str());
        }
}

} // namespace

std::string NamesKey(const std::vector<std::string>& names)
{
    // A host name cannot contain a slash, so different paths give different keys: A, B becomes
    // /A/B.
    std::string key;
    for (const std::string& name : names)
        key += "/" + name;
    return key;
}

int RunInWorkFolders(const std::string& line, const CommandTargets& targets)
{
    Program& program = current_program();
    // Without an active record there is no journal to note changes in, and the command runs
    // directly on the drives.
    if (!run_record(program).active())
        return program.pc().command().run(line);
    WorkFolders folders(program, line, targets);
    if (!folders.prepare()) {
        folders.put_back_moved();
        return 1;
    }
    // Inside its work folders the command's programs may write only what
    // it is handed (the folders hold nothing else of the drives anyway).
    pc::WriteScope scope;
    scope.files = targets.named;
    scope.folders = targets.added_to;
    scope.folders.insert(scope.folders.end(), targets.unpacked_into.begin(), targets.unpacked_into.end());
    const int code = program.pc().command().run(line, scope);
    // The merge looks up DOS paths through the drive map, which must lead to the real folders
    // again by then.
    folders.map_back();
    // Results move out only after exit code 0; what a failed command newly created goes with its
    // work folders.
    if (code == 0 && folders.merge())
        return 0;
    folders.put_back_moved();
    // A failed merge after a successful command is reported as 1, so the caller does not take the
    // step as done.
    return code == 0 ? 1 : code;
}

} // namespace installer
