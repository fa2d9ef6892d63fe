// The disk rounds: on each installation disk, every directory entry's
// archive is unpacked and every item's piece is added to its part file;
// then the next disk is asked for, until the last one has been handled.
// Items are finished at the end, and only those whose every piece was
// added.
#include "installer/k7inst/run_steps.h"

#include "installer/cmnsubs/boxes.h"
#include "installer/cmnsubs/services.h"
#include "installer/function/file_helpers.h"
#include "installer/function/text_helpers.h"
#include "installer/k7inst/install_state.h"
#include "installer/k7inst/prompts.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr int kInstallingFiles = 626;

} // namespace

int InstallingFilesNotice(int trailing_blanks)
{
    return NoticeBox(13, -1, "    " + GetMessage(1, kInstallingFiles) + std::string(trailing_blanks, ' '));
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
            if (!handed.empty())
                Unpack(handed, target, texts);
            DropSourceCopy(handed, archive);
        }
        for (RunItem& item : items) {
            const std::string archive =
                source + texts.item_archive_start + PathName(item.path) + texts.item_archive_end;
            if (!SetFileFound(archive) || !take(archive))
                continue;
            const std::string part = program + item.path + texts.part_ending;
            const std::string handed = SourceFor(archive, part);
            const std::string line = item.parts_found
                ? texts.unpack_command + "  " + program + item.path + texts.part_join + handed + " " + part
                : texts.unpack_command + "  " + handed + " " + part;
            if (handed.empty() || RunCommand(line, {{part}, {ParentDirectory(part)}, {}}) != 0)
                item.part_failed = true;
            DropSourceCopy(handed, archive);
            item.parts_found = true;
        }
        CloseBox(progress);
        if (state.more_disks != 1)
            break;
        if (DiskProtocol())
            taken.clear();
        progress = InstallingFilesNotice(6);
    }

    for (const RunItem& item : items) {
        RemoveFile(program + item.path + texts.leftover_ending);
        if (!item.parts_found || item.part_failed)
            continue;
        // The finishing program unpacks the item into the directory that
        // holds its part file, and removes the part file.
        const std::string part = program + item.path + texts.finish_ending;
        RunCommand(texts.finish_command + " " + part, {{part}, {}, {ParentDirectory(part)}});
    }
}

} // namespace installer
