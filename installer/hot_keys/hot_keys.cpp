// The hot-key dispatcher: the mask of the keys running, the prompt strings
// kept across a key, the refusal of nested windows, and one action per key.
#include "installer/hot_keys/hot_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "installer/driver_link/driver_calls.h"
#include "installer/errors/error_box.h"
#include "installer/files/file_services.h"
#include "installer/helpers/file_helpers.h"
#include "installer/helpers/text_helpers.h"
#include "installer/hot_keys/hot_key_hooks.h"
#include "installer/hot_keys/hot_key_state.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/input/ask_line.h"
#include "installer/line_monitor/line_monitor.h"
#include "installer/program/program.h"
#include "installer/program/prompt_stack.h"
#include "installer/screen/screen_writer.h"
#include "installer/shared/common_fields.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr std::size_t kContextPrefix = 7;
// The name and path fields: 64 characters, typed in upper case.
constexpr std::size_t kNameLength = 64;
constexpr const char* kEmulationModule = "HOTKEYS";
constexpr const char* kEmulationScreen = "EMULATE.SCR";

// Whether any bit of the mask of the keys running is set.
bool any_running(const std::string& mask)
{
    for (char c : mask)
        if (c != '\0')
            return true;
    return false;
}

// Sets the key's bit for the length of its action; the bit is cleared on
// every way out, an early end of the program included, so that a key is
// never left marked as running.
class RunningKey {
public:
    RunningKey(std::string& mask, int scan) : mask_(mask), scan_(scan) { BitFlag(mask_, scan_, BitOp::set); }
    ~RunningKey() { BitFlag(mask_, scan_, BitOp::clear); }
    RunningKey(const RunningKey&) = delete;
    RunningKey& operator=(const RunningKey&) = delete;

private:
    std::string& mask_;
    int scan_;
};

void call_hook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
template <typename Arg>
void call_hook(const std::function<void(Arg)>& hook, const std::remove_cvref_t<Arg>& arg)
{
    if (hook)
        hook(arg);
}

// A number as the memory line writes it: a leading blank when not negative.
std::string signed_text(std::int64_t n) { return (n >= 0 ? " " : "") + std::to_string(n); }

void edit_file(HotKeyState& keys)
{
    const std::string answer = AskLine(std::string(kNameLength, 'U'), GetMessage(msg::kFileToEdit), "", "");
    if (answer.empty() || answer == "X")
        return;
    const NormalisedPath name = NormalisePath(answer);
    if (name.err != 0) {
        ErrorBox(msg::kBadFileName);
        return;
    }
    call_hook(keys.hooks.name, name.path);
}

void line_screen(Program& program, HotKeyState& keys, const std::string& context)
{
    if (context.substr(0, kContextPrefix) == GetMessage(msg::kEmulateContext))
        return;
    pc::Pc& pc = program.pc();
    std::uint16_t ax = driver_call(pc, kAskPort);
    if (ax != kNoLine)
        ax = driver_call(pc, kPortStatus, static_cast<std::uint16_t>(ax & 0xFF));
    if (ax == kNoLine) {
        const std::string kept = keys.file_name;
        keys.file_name = kEmulationScreen;
        call_hook(keys.hooks.emulation, std::string(kEmulationModule));
        keys.file_name = kept;
    } else {
        call_hook(keys.hooks.line);
    }
}

void memory_figures()
{
    // A flag name that cannot be fetched matches no file.
    const std::string flag = GetMessage(msg::kMemoryFlag);
    if (flag.empty() || CountFiles(flag) < 1)
        return;
    pc::Toolbox& tools = toolbox();
    const std::string line = "near/far heap:" + signed_text(tools.free_space(tools.current_drive())) + "/" +
                             signed_text(tools.free_memory()) + ". Msg cache:" + signed_text(MessagePoolFill());
    AskLine("X", line, "", "");
}

std::optional<std::string> ask_path()
{
    const std::string start = std::string(1, screen_settings().DataDrive) + ":\\";
    std::string answer = AskLine(std::string(kNameLength, 'U'), GetMessage(msg::kPathToShow), "", start);
    if (answer == "X")
        return std::nullopt;
    return answer;
}

} // namespace

void RunHotKey(int scan, std::string_view context)
{
    Program& program = current_program();
    HotKeyState& keys = hot_key_state(program);
    PromptStack(kPromptPush);
    const bool own_window = scan == kScanAltE || scan == kScanAltT || scan == kScanAltA;
    if (BitFlag(keys.running, scan, BitOp::test) == 1) {
        // The same key is running already: pressing it in its own window does nothing.
    } else if (own_window && any_running(keys.running)) {
        AskLine("X", GetMessage(msg::kKeyWindowOpen), "", "");
    } else {
        const RunningKey running(keys.running, scan);
        program.common().put_number(field::kHotKeyRunning, 1);
        std::string upper(context);
        UpperCase(upper);
        std::optional<std::string> path;
        switch (scan) {
        case kScanAltE: edit_file(keys); break;
        case kScanAltT: line_screen(program, keys, upper); break;
        case kScanAltX: memory_figures(); break;
        case kScanAltV: path = ask_path(); break;
        case kScanAltM: LineMonitor(kLineMonitorAsk); break;
        case kScanF10:
            if (upper != GetMessage(msg::kHelpBoxContext))
                ShowHelp("");
            break;
        case kScanAltZ: break;
        case kScanF5:
            if (program.common().number(field::kFeatureLock) == 0)
                call_hook(keys.hooks.feature, scan);
            break;
        default: call_hook(keys.hooks.feature, scan); break;
        }
        if (path && upper != GetMessage(msg::kHelpBoxContext))
            call_hook(keys.hooks.path, *path);
    }
    if (!any_running(keys.running))
        program.common().put_number(field::kHotKeyRunning, 0);
    PromptStack(kPromptPop);
}

} // namespace installer
