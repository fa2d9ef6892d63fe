// The virtual PC of the fuzz targets: fresh drive folders per input, the
// machine and the installer's services over them, the answering user, and
// the checks that nothing was written beside the drives.
#include "fuzz_pc.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

#include "fuzz_support.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/run_steps.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/line_monitor/line_monitor.h"
#include "messages/message_file.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/dos/resident.h"
#include "pc/frontend/screen_text.h"
#include "pc/machine/settings.h"

namespace fs = std::filesystem;
using fuzz_support::check;

namespace fuzz_pc {

namespace {

// The folder beside the drives, and the file in it.
constexpr const char* kOutside = "outside";
constexpr const char* kOutsideFile = "KEEP.TXT";
constexpr const char* kOutsideText = "a file no drive reaches\r\n";
// Where the programs of the run keep their own state (the host's HOME and
// XDG_STATE_HOME lead there).
constexpr const char* kState = "state";
// Every look at the clock moves it on by this much, so that a wait of a
// second (18 ticks) takes one or two looks.
constexpr std::chrono::milliseconds kClockStep{1000};
// Free space of the hard drives, reported instead of the host's so that
// runs do not depend on the machine they run on.
constexpr std::uint64_t kHardDriveFree = 20'000'000;

std::string disk_name(int n) { return "disk" + std::to_string(n); }

std::uint16_t key_code(const std::string& name)
{
    const auto key = pc::key_by_name(name);
    check(key.has_value(), "an answer names no key");
    return key->code;
}

bool on_screen(pc::Pc& pc, const std::string& text)
{
    const std::vector<std::string> rows = pc::screen_lines(pc);
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

[[noreturn]] void walk_away(const char* why)
{
    pc::ProgramExit end;
    end.kind = pc::ProgramExit::Kind::script_ended;
    end.code = 3;
    end.message = why;
    throw end;
}

// The host environment of every run: no host PATH, so that a command line
// of the run can never start a program of the host, and the state folders
// in the scratch directory.
void prepare_environment()
{
    static const bool done = [] {
        const std::string state = (fuzz_support::scratch().path() / kState).string();
        ::setenv("PATH", "", 1);
        ::setenv("HOME", state.c_str(), 1);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        return true;
    }();
    (void)done;
}

} // namespace

void AnsweringUser::insert_disks_on(std::string text, std::function<int()> next_disk)
{
    disk_prompt_ = std::move(text);
    next_disk_ = std::move(next_disk);
}

void AnsweringUser::pump(pc::Pc& pc, pc::PollReason why)
{
    if (++polls_ > kMaxPolls)
        walk_away("the run went on too long");
    const bool waits = why == pc::PollReason::key_empty || why == pc::PollReason::key_blocking;
    if (!waits || !pc.keyboard().empty())
        return;
    if (pending_.empty()) {
        if (++keys_ > kMaxKeys)
            walk_away("the run asked for too many keys");
        if (!disk_prompt_.empty() && on_screen(pc, disk_prompt_))
            pc.insert_disk('A', next_disk_());
        pending_ = {key_code("Enter")};
        for (const Answer& a : answers_) {
            if (on_screen(pc, a.on_screen)) {
                pending_.clear();
                for (const std::string& name : a.keys)
                    pending_.push_back(key_code(name));
                break;
            }
        }
        std::reverse(pending_.begin(), pending_.end());
    }
    pc.keyboard().press(pending_.back());
    pending_.pop_back();
}

Machine::Machine(const Layout& layout) : layout_(layout)
{
    const fuzz_support::Scratch& scratch = fuzz_support::scratch();
    prepare_environment();
    scratch.clear();
    fs::create_directory(scratch.path() / kState);
    pc::Config config;
    std::vector<fs::path> disks;
    for (int n = 1; n <= layout.disks; ++n) {
        fs::create_directory(disk(n));
        disks.push_back(disk(n));
    }
    fs::create_directory(c());
    fs::create_directory(d());
    fs::create_directory(scratch.path() / kOutside);
    fuzz_support::write_file(scratch.path() / kOutside / kOutsideFile, kOutsideText);
    if (!disks.empty())
        config.drives.push_back({'A', disks});
    config.drives.push_back({'C', {c()}});
    config.drives.push_back({'D', {d()}});
    config.start = layout.start;
    config.time_limit_s = 5;
    config.clock_start = pc::civil_seconds(pc::DateTime{1991, 3, 5, 12, 0, 0, 0, 0});
    config.free_space = {{'C', kHardDriveFree}, {'D', kHardDriveFree}};
    pc_ = std::make_unique<pc::Pc>(std::move(config), [this] { return now_ += kClockStep; });
}

Machine::~Machine()
{
    use_.reset();
    program_.reset();
    driver_.reset();
    pc_.reset();
}

fs::path Machine::disk(int n) const { return fuzz_support::scratch().path() / disk_name(n); }
fs::path Machine::c() const { return fuzz_support::scratch().path() / "c"; }
fs::path Machine::d() const { return fuzz_support::scratch().path() / "d"; }

void Machine::start_installer()
{
    driver_ = std::make_unique<pc::ResidentStub>(*pc_, 32);
    driver_->hook(0x14, driver_->install(16, "K7S", [this](pc::Regs& r) {
        if (line_ && line_(r))
            return;
        if (r.al() == 1)
            r.ax = kept_[r.ah()];
        else
            kept_[r.ah()] = r.dx;
    }));
    // A fresh program state for each input, as the program starts.
    program_ = std::make_unique<installer::Program>(*pc_);
    use_ = std::make_unique<installer::UseProgram>(*program_);
    installer::connect_key_hand_offs(*program_);
}

void Machine::check_contained() const
{
    const fuzz_support::Scratch& scratch = fuzz_support::scratch();
    std::set<std::string> expected = {"c", "d", kOutside, kState};
    for (int n = 1; n <= layout_.disks; ++n)
        expected.insert(disk_name(n));
    check(scratch.names() == expected, "a file or directory appeared beside the drive folders");
    const fuzz_support::Tree outside = fuzz_support::snapshot(scratch.path() / kOutside);
    check(outside == fuzz_support::Tree{{kOutsideFile, kOutsideText}}, "the folder outside the drives changed");
}

bool Machine::inside_drives(const fs::path& host) const
{
    const fs::path normal = host.lexically_normal();
    const auto below = [&](const fs::path& folder) {
        const auto [in_folder, in_path] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
        return in_folder == folder.end();
    };
    if (below(c()) || below(d()))
        return true;
    for (int n = 1; n <= layout_.disks; ++n)
        if (below(disk(n)))
            return true;
    return false;
}

namespace {

// The words of a command's host form as the transcript shows them: plain,
// or in single quotes with a quote inside written '\''.
std::vector<std::string> shown_words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word.push_back(c);
        } else if (c == '\'') {
            quoted = any = true;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
            word.push_back('\'');
            ++i;
        } else if (c == ' ') {
            if (any || !word.empty())
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word.push_back(c);
        }
    }
    if (any || !word.empty())
        words.push_back(word);
    return words;
}

// The host form of a command as the transcript notes it: "run LINE =>
// HOST FORM => exit N". The line may hold anything, " => " too, but in the
// host form every word with a blank in it is quoted, so the host form
// begins after the last " => " that stands outside quotes.
std::optional<std::string_view> host_form(std::string_view line)
{
    constexpr std::string_view kArrow = " => ";
    const std::size_t end = line.rfind(" => exit ");
    if (!line.starts_with("run ") || end == std::string_view::npos)
        return std::nullopt;
    bool quoted = false;
    for (std::size_t i = end; i-- > 0;) {
        if (line[i] == '\'') {
            const bool escaped = !quoted && i > 0 && line[i - 1] == '\\';
            if (escaped)
                --i;
            else
                quoted = !quoted;
        } else if (!quoted && line.substr(i).starts_with(kArrow)) {
            return line.substr(i + kArrow.size(), end - i - kArrow.size());
        }
    }
    return std::nullopt;
}

} // namespace

void Machine::check_command_paths()
{
    const std::string scratch = fuzz_support::scratch().path().string();
    for (const std::string& line : pc_->transcript().lines()) {
        const std::optional<std::string_view> host = host_form(line);
        if (!host)
            continue;
        for (const std::string& word : shown_words(*host))
            if (word.starts_with(scratch))
                check(inside_drives(word), "a command line names a host path outside the drives");
    }
}

const std::string& message_file()
{
    static const std::string bytes = [] {
        std::string read = fuzz_support::read_file(OM_MESSAGE_FILE);
        check(!read.empty(), "the build's message file cannot be read");
        return read;
    }();
    return bytes;
}

std::string message_text(messages::MessageId message)
{
    static const messages::Messages texts = messages::read_message_file(message_file()).texts;
    const auto it = texts.find(message);
    check(it != texts.end(), "the message file lacks a text the target looks for");
    return it->second;
}

} // namespace fuzz_pc
