// The main module's state: what the dialogue learns (the kind of
// installation, the drives, the directory) and what the installation run
// keeps while it goes (the abort flag, the disk counter and its flags, the
// colour digits, the texts fetched once at start), and what the start
// found of runs cut off on these drives. The program holds one for its
// whole run; the dialogue fills it and the run reads it.
#pragma once

#include <cstdint>
#include <string>

#include "installer/journal/interrupted_runs.h"
#include "installer/program/program.h"
#include "installer/shared/screen_settings.h"

namespace installer {

// The kinds of installation: everything on the program drive, or the data
// on a drive of their own.
enum class InstallationType { one_drive, separate_data_drive };

// The question that Esc in the directory question goes back to.
enum class BackStep { program_drive, data_drive };

struct InstallState {
    char source_drive = 'A';           // the drive the diskettes are read from
    std::int32_t source_free = 0;      // free bytes there at start; below 400,000 a diskette drive
    // The dialogue's first answer.
    InstallationType installation_type = InstallationType::separate_data_drive;
    char program_drive = 0;            // 'C' to 'Z'
    char data_drive = 0;               // 'A' to 'Z'; the program drive for a one-drive installation
    std::string directory;             // the installation directory, 1 to 8 characters
    BackStep back_step = BackStep::program_drive; // where Esc in the directory question leads
    bool abort_flag = false;           // set once the installation is abandoned
    int disk_counter = 0;              // installation disks asked for so far
    bool more_disks = true;            // until the last disk has been seen
    bool report_directory_errors = true; // until the user chooses to ignore them
    bool asking_disk_1_back = false;   // the exit path is asking for disk 1; abandoning there ends at once
    bool in_exit_path = false;         // the program ends through the exit path
    std::string colour_digits;         // five hexadecimal digits, as the drive configuration takes them
    // Mono on a monochrome display, else cga, multitasker or not.
    VideoKind display_type = VideoKind::cga;
    InterruptedRunsReport interrupted_runs; // what the start found of runs cut off

    // The texts fetched once at start, each with the name of its message.
    struct FixedTexts {
        std::string check_file;       // disk_check_file: checked on the source after a disk change
        std::string disk_prompt_1;    // next_disk_prompt
        std::string disk_prompt_2;    // next_disk_drive
        std::string disk_choices;     // next_disk_choices
        std::string success_flag;     // success_flag: deleted from the program drive after success
        std::string wake_file;        // wake_pattern: looked for to wake a diskette drive
        std::string setup_file;       // setup_file
        std::string start_program;    // start_program
        std::string tag_ending;       // disk_tag_ending
        std::string last_tag_ending;  // last_disk_tag_ending
        std::string acknowledge;      // acknowledge: the single confirming choice
        std::string title;            // title
        std::string tag_beginning;    // disk_tag_start
        std::string setup_program;    // setup_program
    } texts;

    int title_box = 0;                // the title box's handle while it is open
    int notice_highlight = 0;         // the highlight of the next notice box (reset after each)
};

// The installation's part of `program`, and of the current program.
InstallState& install_state(Program& program);
InstallState& install_state();

} // namespace installer
