// The files the run writes: the directory-name file, the drive
// configuration file and the attribute file; and the texts the run
// fetches once its directories exist.
#include "installer/run/run_steps.h"

#include <array>

#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// An attribute that a line reader would take for a line end (0Ah, 0Dh) or
// the end of the text (1Ah) becomes its neighbour with the blue bit
// flipped: the same background, intensity and blink, the nearest colour,
// and still distinct from its plain or bright partner.
int line_safe(int attribute)
{
    // Flipping the lowest bit turns 0Ah into 0Bh, 0Dh into 0Ch and 1Ah into 1Bh, none of which is
    // itself a value to avoid.
    return attribute == 0x0A || attribute == 0x0D || attribute == 0x1A ? attribute ^ 1 : attribute;
}

} // namespace

RunTexts FetchRunTexts()
{
    const InstallState& state = install_state();
    RunTexts t;
    t.archive_ending = GetMessage(msg::kArchiveEnding);
    t.placeholder = GetMessage(msg::kDirectoryPlaceholder);
    t.item_archive_start = GetMessage(msg::kItemArchiveStart);
    t.item_archive_end = GetMessage(msg::kItemArchiveEnding);
    t.unpack_command = GetMessage(msg::kUnpackCommand);
    t.part_ending = GetMessage(msg::kPartEnding);
    t.part_join = GetMessage(msg::kPartJoin);
    t.leftover_ending = GetMessage(msg::kLeftoverEnding);
    t.finish_command = GetMessage(msg::kFinishCommand);
    t.finish_ending = GetMessage(msg::kFinishEnding);
    t.config_file = GetMessage(msg::kDriveConfigFile);
    t.language = GetMessage(msg::kLanguageCode);
    // The drive letter is built into the text here, so the data drive must be settled before the
    // texts are fetched.
    t.data_drive_notice = GetMessage(msg::kDataPhaseDrive, std::string(1, state.data_drive));
    t.attribute_file = GetMessage(msg::kAttributeFile);
    t.data_text_1 = GetMessage(msg::kDataPhaseProgramsDone);
    t.data_text_2 = GetMessage(msg::kDataPhaseKeepDisk);
    t.data_text_3 = GetMessage(msg::kCreatingDataDirectories);
    t.data_text_4 = GetMessage(msg::kRemovingProgramData);
    t.data_text_5 = GetMessage(msg::kDataPhaseDone);
    t.old_settings = GetMessage(msg::kOldSettings);
    t.converter = GetMessage(msg::kSettingsConverter);
    t.new_settings = GetMessage(msg::kNewSettings);
    t.conversion_notice = GetMessage(msg::kConvertingSettings);
    t.removed_1 = GetMessage(msg::kRemovedWorkFile);
    t.removed_2 = GetMessage(msg::kRemovedLogFile);
    t.data_not_ready = GetMessage(msg::kDataNotReady);
    t.command_ending = GetMessage(msg::kCommandEnding);
    return t;
}

void WriteRunFile(const std::string& path, std::string_view text)
{
    // The record comes before the create, while a file already at this path still has its old
    // content to back up.
    run_record().before_change(path);
    pc::Toolbox& box = toolbox();
    const auto h = box.create(path);
    bool whole = h.ok();
    if (whole) {
        const auto written = box.write(h.value, text);
        // A short write counts as a failure, even when the call itself reports success.
        whole = written.ok() && written.value == text.size();
        // The close stands on the left of the "and" so that it runs even after a failed write; the
        // other way round the handle would stay open. A failing close also makes the file count as
        // not written.
        whole = box.close(h.value) == 0 && whole;
    }
    if (!whole)
        StopNotWritten(path);
}

void StopNotWritten(const std::string& path)
{
    // The user is told which file failed before Abandon leads into the exit path.
    ErrorNotice(msg::kNotWritten, path);
    Abandon();
}

void RemoveFile(const std::string& path)
{
    // A missing file needs neither a record line nor a removal.
    if (CountFiles(path) == 0)
        return;
    // Replace lets the record keep the content under a second name instead of copying it, which
    // suits a file about to lose its name; the record falls back to a copy when linking fails.
    run_record().before_change(path, RunRecord::Change::replace);
    toolbox().remove(path);
}

void WriteDirectoryNameFile(char drive)
{
    // Only the drive letter is added here, so the message must supply the rest of the path, colon
    // included. A failed write abandons the run inside WriteRunFile.
    WriteRunFile(std::string(1, drive) + GetMessage(msg::kDirectoryNameFile), install_state().directory + "\r\n");
}

std::string DriveConfigText(const RunTexts& texts)
{
    const InstallState& state = install_state();
    // Built by position, with the program drive at both ends: program drive C and data drive D on
    // a display that is not mono start the line with "CDCC", followed by the colour digits and the
    // fixed digits. The language code has the second line to itself.
    std::string line {state.program_drive, state.data_drive, state.program_drive};
    line += state.display_type == VideoKind::mono ? 'N' : 'C';
    line += state.colour_digits;
    line += "2000000000";
    return line + "\r\n" + texts.language + "\r\n";
}

std::string AttributeText()
{
    const ScreenSettings& screen = screen_settings();
    // A text attribute holds the background in the high four bits and the foreground in the low
    // four: background 1 with foreground 7 gives 17h. The mask keeps the sum within one byte.
    const int s = (screen.ScreenBack * 16 + screen.ScreenFore) & 0xFF;
    const int n = (screen.NormalBack * 16 + screen.NormalFore) & 0xFF;
    // On a mono display foreground 1 is the underline attribute; elsewhere the normal colours take
    // its place.
    const int u = install_state().display_type == VideoKind::mono ? 1 : n;
    // Each pair is a plain attribute and its bright partner (bit 3), and the second half of each
    // row repeats the first with bit 7 set. For s = 17h that gives 17h, 1Fh, 97h and 9Fh. The
    // second row uses the normal colours alone.
    const std::array<int, 16> bytes {s,       s | 8,   u,       u | 8,   s | 128, s | 136, u | 128, u | 136,
                                     n,       n | 8,   n,       n | 8,   n | 128, n | 136, n | 128, n | 136};
    std::string text;
    // Made safe one by one, since an added bit can itself produce a line end: normal colours of
    // 02h are harmless, but their bright partner 0Ah has to become 0Bh. The real line end is added
    // after the loop.
    for (const int b : bytes)
        text += static_cast<char>(line_safe(b));
    return text + "\r\n";
}

void WriteDriveConfig(const RunTexts& texts)
{
    // Goes to the program drive even when the data drive differs; the file itself names both.
    WriteRunFile(std::string(1, install_state().program_drive) + texts.config_file, DriveConfigText(texts));
}

void WriteAttributeFile(const RunTexts& texts)
{
    WriteRunFile(std::string(1, install_state().program_drive) + texts.attribute_file, AttributeText());
}

} // namespace installer
