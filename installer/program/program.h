// The installer's program state over one virtual PC, held by one Program
// object: the common data block, the block store, the message service with
// its files, the national upper case, the prompt strings, the shared screen
// settings and the virtual PC's toolbox, and the parts that the modules
// above keep from one call to the next (the screen helpers', the key
// input's, the line monitor's, the hot keys', the installation's and the
// run record). The DOS program kept all of it as module-level state; here
// the program makes one Program and names it the current one, so that the
// routines whose fixed signatures take no state reach it through the
// routines at the end of this header. Code that can take it takes a
// Program& instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "installer/helpers/file_helpers.h"
#include "installer/helpers/national_case.h"
#include "installer/messages/dos_message_files.h"
#include "installer/messages/message_service.h"
#include "installer/program/prompt_stack.h"
#include "installer/shared/block_store.h"
#include "installer/shared/common_data.h"
#include "installer/shared/screen_settings.h"
#include "messages/message_names.h"

namespace pc {
class Pc;
class Toolbox;
}

namespace installer {

struct HotKeyState;
struct InstallState;
struct KeyState;
struct MonitorState;
class RunRecord;
struct ScreenState;

// A part of the program's state whose type belongs to a module above this
// one. The module reaches it through get(), which makes it on first use;
// the program owns it, and it goes with the program.
template <class T>
class Part {
public:
    T& get()
    {
        if (!part_)
            part_ = Owner(new T(), [](T* part) { delete part; });
        return *part_;
    }

private:
    using Owner = std::unique_ptr<T, void (*)(T*)>;
    Owner part_ {nullptr, nullptr};
};

// The hand-offs of the key loops to the modules above them, which connect
// them (connect_key_hand_offs): the extended key that an input box or a pick
// list does not handle itself, handed on with the message (a data string)
// that names the loop, true when it went to the hot keys; and
// the line monitor's turn at every poll of the keys while the monitor is
// on, and the port whose data ends the wait of an input loop then. Left
// empty, none does anything.
struct KeyHandOffs {
    std::function<bool(int scan, messages::MessageId context)> key;
    std::function<void()> monitor_turn;
    std::function<std::optional<std::uint16_t>()> monitor_port;
};

class Program {
public:
    // A full block store shows its message on the console and ends the
    // program; a missing message file sounds the alarm and ends it. A
    // missing message is shown through the notice set with
    // set_message_notice; without one it is passed over.
    explicit Program(pc::Pc& pc);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pc::Pc& pc() { return pc_; }
    CommonData& common() { return common_; }
    BlockStore& blocks() { return blocks_; }
    MessageService& messages() { return messages_; }
    NationalCase& national_case() { return case_; }
    ScreenSettings& screen() { return screen_; }
    PromptStrings& prompts() { return prompts_; }
    // The toolbox of the virtual PC (the on-screen clock among its routines).
    pc::Toolbox& toolbox() { return *toolbox_; }
    // Shows the notice of a missing message and waits for the answer (the
    // one-line input box).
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

public:
    KeyHandOffs key_hand_offs;

    // The parts of the modules above, each reached through the accessor
    // that the module owning its type gives: screen_state(), key_state(),
    // monitor_state(), hot_key_state(), install_state(), run_record().
    Part<ScreenState> screen_state;
    Part<KeyState> keys;
    Part<MonitorState> monitor;
    Part<HotKeyState> hot_keys;
    Part<InstallState> install;
    Part<RunRecord> run_record;
};

// Makes `program` the current program for as long as the object lives,
// and the previous one current again afterwards.
class UseProgram {
public:
    explicit UseProgram(Program& program);
    ~UseProgram();
    UseProgram(const UseProgram&) = delete;
    UseProgram& operator=(const UseProgram&) = delete;

private:
    Program* previous_;
};

// The current program; throws std::logic_error when there is none.
Program& current_program();

// The program-wide forms of the common routines.
CommonData& common_data();
BlockStore& block_store();
ScreenSettings& screen_settings();
pc::Toolbox& toolbox();
// The text of `message` (msg::kName) with "<INSERT>" replaced by `insert`.
std::string GetMessage(messages::MessageId message, std::string_view insert = {});
// Closes the message file and parks the tables until the next call.
void SuspendMessages();
// The fill mark of the message text pool.
std::int16_t MessagePoolFill();
// National upper case with the case-pair table of its message.
void UpperCase(std::string& text);
// The file queries (installer/helpers/file_helpers.h) over the DOS of the
// current program.
int CountFiles(std::string_view pattern);
std::uint32_t FileSize(std::string_view name);
std::string ReadSmallFile(std::string_view name);

} // namespace installer
