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

namespace installer {

struct InstallState {
    char source_drive = 'A';          // the drive the diskettes are read from
    std::int32_t source_free = 0;     // free bytes there at start; below 400,000 a diskette drive
    std::string installation_type;    // "1" or "2"
    char program_drive = 0;           // 'C' to 'Z'
    char data_drive = 0;              // 'A' to 'Z'; the program drive for type "1"
    std::string directory;            // the installation directory, 1 to 8 characters
    std::string back_marker;          // where Esc in the directory question leads
    int abort_flag = 0;               // 1 once the installation is abandoned
    int disk_counter = 0;             // installation disks asked for so far
    int more_disks = 1;               // 1 until the last disk has been seen
    int report_directory_errors = 1;  // 1 until the user chooses to ignore them
    bool asking_disk_1_back = false;  // the exit path is asking for disk 1; abandoning there ends at once
    bool in_exit_path = false;        // the program ends through the exit path
    std::string colour_digits;        // five hexadecimal digits, as the drive configuration takes them
    std::string display_type;         // "MONO" on a monochrome display, else "CGA", multitasker or not
    InterruptedRunsReport interrupted_runs; // what the start found of runs cut off

    // The texts fetched once at start.
    struct FixedTexts {
        std::string check_file;       // (2,57) checked on the source after a disk change
        std::string disk_prompt_1;    // (1,639)
        std::string disk_prompt_2;    // (1,640)
        std::string disk_choices;     // (1,641)
        std::string success_flag;     // (2,404) deleted from the program drive after success
        std::string wake_file;        // (2,399) looked for to wake a diskette drive
        std::string setup_file;       // (2,150)
        std::string start_program;    // (2,228)
        std::string tag_ending;       // (2,159)
        std::string last_tag_ending;  // (2,160)
        std::string acknowledge;      // (1,616) the single confirming choice
        std::string title;            // (1,637)
        std::string tag_beginning;    // (2,158)
        std::string setup_program;    // (2,226)
    } texts;

    int title_box = 0;                // the title box's handle while it is open
    int notice_highlight = 0;         // the highlight of the next notice box (reset after each)
};

// The installation's part of `program`, and of the current program.
InstallState& install_state(Program& program);
InstallState& install_state();

} // namespace installer
