// The disk rounds: on each installation disk, every directory entry's
// archive is unpacked and every item's piece is added to its part file;
// then the next disk is asked for, until the last one has been handled.
// Items are finished at the end, and only those whose every piece was
// added. A command that fails to unpack, join or finish (a full disk, a
// damaged archive) stops the run with an error box that names the file,
// and the run is abandoned: a program left half installed must not look
// installed.
#include "installer/run/run_steps.h"

#include <algorithm>

#include "installer/helpers/file_helpers.h"
#include "installer/helpers/text_helpers.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/screen/boxes.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Reports `file` as not installed and abandons the run unless `code`, a
// command's exit code, tells that it worked.
void stop_unless_done(int code, const std::string& file)
{
    if (code == 0)
        return;
    ErrorNotice(msg::kNotInstalled, file);
    Abandon();
}

} // namespace

int InstallingFilesNotice(int trailing_blanks)
{
    return NoticeBox(13, -1, "    " + GetMessage(msg::kInstallingFiles) + std::string(trailing_blanks, ' '));
}

void DiskRounds(std::vector<std::string>& entries, std::vector<RunItem>& items, const RunTexts& texts)
{
    InstallState& state = install_state();
    const std::string source(1, state.source_drive);
    const std::string program(1, state.program_drive);
    // The archives taken from the medium now in the source drive. When the
    // next disk is found without asking for it (a source on a hard disk
    // holds every disk's files at once), the same files are seen again and
    // must not be unpacked or added twice.
    std::set<std::string> taken;
    const auto take = [&](const std::string& path) { return taken.insert(Upper(path)).second; };
    const auto item_archive = [&](const RunItem& item) {
        return source + texts.item_archive_start + PathName(item.path) + texts.item_archive_end;
    };
    // An entry named like an item finds the item's piece under its name on
    // a later disk; the directory form refuses the piece, writing nothing,
    // and the item takes it.
    const auto is_item_piece = [&](const std::string& archive) {
        return std::any_of(items.begin(), items.end(),
                           [&](const RunItem& item) { return Upper(item_archive(item)) == Upper(archive); });
    };

    int progress = InstallingFilesNotice(5);
    for (;;) {
        for (std::string& entry : entries) {
            const std::string archive = source + entry + texts.archive_ending;
            if (!SetFileFound(archive))
                continue;
            entry = ReplacePlaceholder(entry, texts.placeholder, state.directory);
            if (!take(archive))
                continue;
            const std::string target = program + entry + texts.archive_ending;
            const std::string handed = SourceFor(archive, target);
            const int code = handed.empty() ? 1 : Unpack(handed, target, texts);
            DropSourceCopy(handed, archive);
            if (!is_item_piece(archive))
                stop_unless_done(code, archive);
        }
        for (RunItem& item : items) {
            const std::string archive = item_archive(item);
            if (!SetFileFound(archive) || !take(archive))
                continue;
            const std::string part = program + item.path + texts.part_ending;
            const std::string handed = SourceFor(archive, part);
            const std::string line = item.parts_found
                ? texts.unpack_command + "  " + program + item.path + texts.part_join + handed + " " + part
                : texts.unpack_command + "  " + handed + " " + part;
            const int code = handed.empty() ? 1 : RunCommand(line, {{part}, {ParentDirectory(part)}, {}});
            DropSourceCopy(handed, archive);
            stop_unless_done(code, archive);
            item.parts_found = true;
        }
        CloseBox(progress);
        if (!state.more_disks)
            break;
        if (DiskProtocol())
            taken.clear();
        progress = InstallingFilesNotice(6);
    }

    for (const RunItem& item : items) {
        RemoveFile(program + item.path + texts.leftover_ending);
        if (!item.parts_found)
            continue;
        // The finishing program unpacks the item into the directory that
        // holds its part file, and removes the part file.
        const std::string part = program + item.path + texts.finish_ending;
        const int code = RunCommand(texts.finish_command + " " + part, {{part}, {}, {ParentDirectory(part)}});
        stop_unless_done(code, program + item.path);
    }
}

} // namespace installer
