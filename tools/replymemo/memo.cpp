// Making a reply memo.
//
// The memo is written as DOS text to the work file: the head, then the
// body's text read as text, so the body's CR LF and lone LF line ends both
// come out as CR LF, a lone CR stays, and a Ctrl-Z ends the body. Only a
// memo that was made completely replaces the body.
#include "tools/replymemo/memo.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/host_path.h"
#include "bag/runtime/log.h"
#include "bag/runtime/replaced_file.h"
#include "bag/runtime/shared_folder.h"
#include "bag/runtime/stop_signals.h"
#include "tools/replymemo/replace_file.h"

namespace replymemo {

namespace {

constexpr std::string_view kTitle =
    "           I N T E R O F F I C E   M E M O R A N D U M";

bool in_use(const std::string& body_path, const std::vector<std::string>& files_in_use)
{
    return bag::same_file(body_path, kWorkFile) ||
           std::any_of(files_in_use.begin(), files_in_use.end(),
                       [&](const std::string& f) { return bag::same_file(body_path, f); });
}

// Why the body at `path` is no body: empty when it is a regular file.
std::string why_no_body(const std::string& path)
{
    struct stat st {};
    if (!bag::is_host_path(path))
        return "no file can have a name that holds a NUL byte";
    if (::stat(path.c_str(), &st) != 0)
        return bag::error_text(errno);
    return S_ISREG(st.st_mode) ? std::string() : "not a regular file";
}

// What refuses a body that another user put in a shared folder, a file
// or a link: its memo would be made from, and put in place of, an entry
// of theirs.
bag::NameFault body_fault(const std::string& path)
{
    struct stat at {};
    if (::lstat(path.c_str(), &at) != 0 || !bag::is_others_in_shared_folder(path, at))
        return bag::NameFault::none;
    return S_ISLNK(at.st_mode) ? bag::NameFault::others_link : bag::NameFault::others_file;
}

// Copies the rest of `in` to `out`; false when reading failed.
bool copy_text(bag::InFile& in, bag::OutFile& out)
{
    std::array<char, 1 << 16> block;
    std::size_t got;
    while ((got = in.read(block.data(), block.size())) > 0)
        out.write(block.data(), got);
    return !in.failed();
}

} // namespace

std::string memo_head(std::string_view replier, std::string_view date, std::string_view subject)
{
    std::string head = "\n";
    head += kTitle;
    head += "\n\nFrom: ";
    head += replier;
    head += "Date: ";
    head += date;
    head += "\n\nSubject: Re:";
    head += subject;
    head += "\n\n";
    return head;
}

bool make_memo(const std::string& body_path, std::string_view replier, std::string_view subject,
               const std::vector<std::string>& files_in_use)
{
    // A body that is the work file would be lost when the work file takes
    // its name.
    if (in_use(body_path, files_in_use)) {
        bag::say("Couldn't open original body file.\n");
        bag::explain(body_path, "is the input, the output or the work file of this run");
        return true;
    }
    if (const bag::NameFault fault = body_fault(body_path); fault != bag::NameFault::none) {
        bag::say("Refused original body file: " + bag::shown(body_path) + bag::fault_note(fault) + "\n");
        bag::explain(body_path, bag::fault_reason(fault));
        return false;
    }
    // The work file is made beside its name and takes it once complete, so
    // a symbolic link at that name is replaced, never written through.
    bag::ReplacedFile work;
    if (!work.open(kWorkFile, bag::Mode::text)) {
        bag::say("Couldn't open temp body file.\n");
        bag::explain(kWorkFile, work.reason());
        return false;
    }
    work.out().write(memo_head(replier, bag::date_text(), subject));

    // Only a regular file is a body: a device may never end and a pipe may
    // never open.
    bag::InFile body;
    std::string why = why_no_body(body_path);
    if (why.empty() && in_use(body_path, files_in_use))
        why = "is the input, the output or the work file of this run";
    if (why.empty() && !body.open(body_path, bag::Mode::text))
        why = bag::error_text(body.error());
    if (!why.empty()) {
        // The work file keeps the head; the next memo replaces it.
        work.commit();
        bag::say("Couldn't open original body file.\n");
        bag::explain(body_path, why);
        return true;
    }
    const bool read = copy_text(body, work.out());
    const int read_error = body.error();
    body.close();
    bool made = false;
    if (!work.commit()) {
        bag::say("Couldn't write temp body file (" + bag::error_text(work.error()) + ").\n");
        bag::explain(kWorkFile, bag::error_text(work.error()));
        return false;
    }
    if (!read) {
        // A read that a termination signal ended is reported by the run.
        if (!bag::stop_requested()) {
            bag::say("Couldn't read original body file (" + bag::error_text(read_error) + ").\n");
            bag::explain(body_path, bag::error_text(read_error));
        }
    } else if (const int error = replace_file(body_path, kWorkFile); error != 0) {
        bag::say("Couldn't replace original body file.\n");
        bag::explain(body_path, bag::error_text(error));
    } else {
        made = true;
    }
    ::unlink(kWorkFile);
    return made;
}

} // namespace replymemo
