// The shared services of the installer's modules over one virtual PC: the
// common data block, the block store, the message service, the national
// upper case, the prompt strings, the shared screen settings and the
// virtual PC's toolbox. The DOS program kept them as module-level state;
// here one Services object holds them, and the program names it as the
// current one so that every module reaches the same services through the
// routines at the end of this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "installer/cmnsubs/block_store.h"
#include "installer/cmnsubs/common_data.h"
#include "installer/cmnsubs/dos_message_files.h"
#include "installer/cmnsubs/message_service.h"
#include "installer/cmnsubs/prompt_stack.h"
#include "installer/cmnsubs/screen_settings.h"
#include "installer/cmnsubs/screen_state.h"
#include "installer/function/file_helpers.h"
#include "installer/function/national_case.h"

namespace pc {
class Pc;
class Toolbox;
}

namespace installer {

class Services {
public:
    // A full block store shows its message on the console and ends the
    // program; a missing message file sounds the alarm and ends it. Until
    // the notice seam is filled, a missing message is not shown.
    explicit Services(pc::Pc& pc);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    pc::Pc& pc() { return pc_; }
    CommonData& common() { return common_; }
    BlockStore& blocks() { return blocks_; }
    MessageService& messages() { return messages_; }
    NationalCase& national_case() { return case_; }
    ScreenSettings& screen() { return screen_; }
    PromptStrings& prompts() { return prompts_; }
    // The toolbox of the virtual PC (the on-screen clock among its routines).
    pc::Toolbox& toolbox() { return *toolbox_; }
    // What the screen helpers keep between calls.
    ScreenState& screen_state() { return screen_state_; }

    // The seam of the missing-message notice (the one-line input box).
    void set_message_notice(std::function<void(const std::string&)> notice);
    // Where the message file comes from when the directory the program
    // started from has none: the program's own copy; nullptr for none.
    void set_message_fallback(MessageFileAccess* fallback);

private:
    pc::Pc& pc_;
    CommonData common_;
    BlockStore blocks_;
    DosMessageFiles files_;
    NationalCase case_;
    MessageService messages_;
    ScreenSettings screen_;
    PromptStrings prompts_;
    std::unique_ptr<pc::Toolbox> toolbox_;
    ScreenState screen_state_;
};

// Makes `services` the current services for as long as the object lives,
// and the previous ones current again afterwards.
class UseServices {
public:
    explicit UseServices(Services& services);
    ~UseServices();
    UseServices(const UseServices&) = delete;
    UseServices& operator=(const UseServices&) = delete;

private:
    Services* previous_;
};

// The current services; throws std::logic_error when there are none.
Services& current_services();

// The program-wide forms of the common routines.
CommonData& common_data();
BlockStore& block_store();
ScreenSettings& screen_settings();
pc::Toolbox& toolbox();
// Message `number` of module `op` with "<INSERT>" replaced by `insert`.
std::string GetMessage(int op, int number, std::string_view insert = {});
// Closes the message file and parks the tables until the next call.
void SuspendMessages();
// The fill mark of the message text pool.
std::int16_t MessagePoolFill();
// National upper case with the case-pair table of message (1,10).
void UpperCase(std::string& text);

} // namespace installer
