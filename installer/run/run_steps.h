// The pieces of the installation run, shared between its files: the
// directory subroutine, the disk protocol, the unpack subroutine and the
// command runner, the disk rounds, the files the run writes and the
// data-drive phase.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/run/run_record.h"

namespace installer {

// Sets the abort flag and leaves through the exit path.
[[noreturn]] void Abandon();

// Creates `path`, showing it in a notice; a refusal raises the directory
// error dialogue.
void MakeDirectory(const std::string& path);
// The directory error dialogue, while its errors are reported: abandon, go
// on, or go on ignoring further errors.
void DirectoryError();

// Makes sure installation disk (disk counter + 1) is in the source drive,
// asking for it until it is or the user abandons; then counts it. Gives
// whether the disk had to be asked for (when not, the source still holds
// the medium it held before).
bool DiskProtocol();

// What a command may change: files it may create, replace or remove by
// name, directories it may add entries to, and directories it may change
// anything below. Its work folders hold these (installer/run/work_folders.h)
// and nothing else of the drives it writes, and its programs are confined
// to them inside the work folders (pc::WriteScope in pc/shell/command.h).
struct CommandTargets {
    std::vector<std::string> named, added_to, unpacked_into;
};

// Runs `line` through the command interpreter in work folders that stand
// for the drives of `targets`, and puts its result in place; gives the
// command's exit code, or 1 when its result cannot be put in place.
int RunCommand(const std::string& line, const CommandTargets& targets);

// The texts the run fetches once its directories exist.
struct RunTexts {
    std::string archive_ending, placeholder, item_archive_start, item_archive_end, unpack_command;
    std::string part_ending, part_join, leftover_ending, finish_command, finish_ending;
    std::string config_file, language, data_drive_notice, attribute_file;
    std::string data_text_1, data_text_2, data_text_3, data_text_4, data_text_5;
    std::string old_settings, converter, new_settings, conversion_notice, removed_1, removed_2;
    std::string data_not_ready, command_ending;
};
RunTexts FetchRunTexts();

// The unpack subroutine: unpacks the archive `source` into the directory
// that `target` names without its ending, under a notice, with the unpack
// command of `texts`. Gives the exit code of the unpack command.
int Unpack(const std::string& source, const std::string& target, const RunTexts& texts);

// Whether the set's file `path` is there: a file the run made in its place
// does not count.
bool SetFileFound(const std::string& path);
// The source to hand a command for `source` with target `target`: the
// source itself, or when both name one file, a copy of it beside it under
// a name of its own; empty when no copy can be made. DropSourceCopy
// removes such a copy once the command is done.
std::string SourceFor(const std::string& source, const std::string& target);
void DropSourceCopy(const std::string& handed, const std::string& source);

// `entry` with the first placeholder (looked for in its upper-case form)
// replaced by the installation directory name.
std::string ReplacePlaceholder(const std::string& entry, std::string_view placeholder, std::string_view directory);

// The lines of a text file after its first `skip` ones; none when it
// cannot be opened.
std::vector<std::string> ReadLines(const std::string& path, std::size_t skip = 0);
// `text` in national upper case.
std::string Upper(std::string text);

// The directory a target of the unpack command names: the target without
// its ending.
std::string TargetDirectory(const std::string& target);
// The directory that holds `path`, with its trailing backslash dropped
// unless it is a root ("C:\").
std::string ParentDirectory(const std::string& path);

// One item of the item list and what the rounds found of it.
struct RunItem {
    std::string path;          // as the list gives it, ":\NAME"
    bool parts_found = false;  // a piece was found on some diskette
};

// The notice that files are being installed, its text followed by
// `trailing_blanks` blanks; gives the box's handle.
int InstallingFilesNotice(int trailing_blanks);

// The disk rounds over the directory entries and the items, until the
// last disk has been handled; then the finishing of the complete items.
void DiskRounds(std::vector<std::string>& entries, std::vector<RunItem>& items, const RunTexts& texts);

// The files the run writes.
void WriteDirectoryNameFile(char drive);
void WriteDriveConfig(const RunTexts& texts);
void WriteAttributeFile(const RunTexts& texts);
// The bytes of the drive configuration and attribute files.
std::string DriveConfigText(const RunTexts& texts);
std::string AttributeText();
// Writes `text` as the whole of `path`, noting it in the run record. A
// file that cannot be written whole (it cannot be created, the disk is
// full) is reported and the installation abandoned.
void WriteRunFile(const std::string& path, std::string_view text);
// Reports that `path` could not be written and abandons the installation.
[[noreturn]] void StopNotWritten(const std::string& path);
// Removes the file `path` when it exists, once the run record holds it.
void RemoveFile(const std::string& path);

// The data-drive phase: the data directories, the directory-name file and
// the move list on the data drive; the program drive's copies of data-only
// directories removed once moved.
void DataDrivePhase(const RunTexts& texts, const std::vector<std::string>& data_dirs,
                    const std::vector<std::string>& program_copies);

} // namespace installer
