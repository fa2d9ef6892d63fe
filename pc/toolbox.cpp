// The toolbox routines over the virtual PC's DOS and BIOS.
#include "pc/toolbox.h"

#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/dos/resident.h"
#include "pc/bios/video.h"

#include <cstdio>

namespace pc {

// Wraps the virtual PC's DOS, interrupt and video services in small calls. File calls go through
// noted, which stores the outcome as the last error, 0 included, and passes it on. The constructor
// prepares three interrupt entries that go into their vectors later: the critical-error one for
// the length of a call, the clock one from clock_on to clock_off, the keyboard one from watch_key
// on. Timer ticks lead to draw_clock, which puts the text of clock_text straight into video memory
// and then lets the displaced timer handler run.
Toolbox::Toolbox(Pc& pc) : pc_(pc)
{
    stub_ = std::make_unique<ResidentStub>(pc_, 48);
    // AL = 3 is the answer "fail" to DOS, so the interrupted call returns an error instead of
    // prompting the user.
    critical_entry_ = stub_->install(16, "", [](Regs& r) { r.set_al(3); });
    clock_entry_ = stub_->install(32, "", [this](Regs& r) {
        draw_clock();
        pc_.interrupts().call_far(old_timer_, r);
    });
    key_entry_ = stub_->install(40, "", [this](Regs& r) {
        const std::uint8_t flags = pc_.memory().bda_byte(bda::kKeyFlags);
        // Function 4Fh of interrupt 15h offers each scan code with carry set. The held test needs
        // all the watched bits but tolerates others, so a mask of 0 matches whatever shift keys
        // are down.
        if (key_action_ && r.ah() == 0x4F && r.carry && r.al() == watched_scan_ &&
            (flags & watched_held_) == watched_held_) {
            key_action_();
            // Carry clear tells the BIOS to drop the key. This is reached only if the action
            // returns.
            r.carry = false;
            return;
        }
        pc_.interrupts().call_far(old_keyboard_, r);
    });
    line_segment_ = pc_.video().segment();
}

Toolbox::~Toolbox()
{
    // The timer vector must be given back while stub_ and the clock fields still exist; members
    // are destroyed after this body.
    clock_off();
    close_lines();
}

Result<std::uint16_t> Toolbox::create(std::string_view path, std::uint8_t attributes)
{
    return noted(pc_.dos().create(path, attributes));
}

Result<std::uint16_t> Toolbox::open(std::string_view path, std::uint8_t mode)
{
    return noted(pc_.dos().open(path, mode));
}

Result<std::uint16_t> Toolbox::read(std::uint16_t handle, std::span<std::uint8_t> out)
{
    return noted(pc_.dos().read(handle, out));
}

Result<std::uint16_t> Toolbox::write(std::uint16_t handle, std::string_view data)
{
    return noted(pc_.dos().write(handle, data));
}

Result<std::uint32_t> Toolbox::seek(std::uint16_t handle, std::int32_t offset, Seek whence)
{
    return noted(pc_.dos().seek(handle, offset, whence));
}

int Toolbox::close(std::uint16_t handle) { return noted(pc_.dos().close(handle)); }
int Toolbox::remove(std::string_view path) { return noted(pc_.dos().remove(path)); }

int Toolbox::open_lines(std::string_view path)
{
    // Closing first also empties the buffer and the end flag, so no text of the previous file
    // leaks into the new one.
    close_lines();
    auto h = open(path, open_mode::kRead);
    if (!h.ok())
        return last_error_;
    lines_handle_ = h.value;
    return 0;
}

// Each pass tries to cut a line from line_buffer_, then a full-length piece, then the unterminated
// rest, and reads more only when none of these applies. A text of 5000 characters without a line
// end comes as 2048, 2048 and 904.
std::optional<std::string> Toolbox::next_line()
{
    if (!lines_handle_)
        return std::nullopt;
    for (;;) {
        auto cut = line_buffer_.find_first_of(std::string("\n\x1A", 2));
        // A line end at index 2048 still counts, so a line of exactly 2048 characters is not
        // followed by a false empty one.
        if (cut != std::string::npos && cut <= kMaxLine) {
            bool ctrl_z = line_buffer_[cut] == '\x1A';
            std::string line = line_buffer_.substr(0, cut);
            if (!line.empty() && line.back() == '\r' && !ctrl_z)
                line.pop_back();
            line_buffer_.erase(0, cut + 1);
            // Whatever follows the Ctrl-Z is discarded. "abc" before it is still returned as a
            // line, and the next call gives nullopt; with nothing before it, nullopt comes at
            // once.
            if (ctrl_z) {
                lines_ended_ = true;
                line_buffer_.clear();
                if (line.empty())
                    return std::nullopt;
            }
            return line;
        }
        if (line_buffer_.size() >= kMaxLine) {
            std::string line = line_buffer_.substr(0, kMaxLine);
            line_buffer_.erase(0, kMaxLine);
            return line;
        }
        if (lines_ended_) {
            if (line_buffer_.empty())
                return std::nullopt;
            std::string line;
            line.swap(line_buffer_);
            return line;
        }
        std::uint8_t buf[4096];
        auto n = read(*lines_handle_, buf);
        // A failed read ends the text just as an empty one does; last_error_ tells them apart,
        // since read has just set it.
        if (!n.ok() || n.value == 0)
            lines_ended_ = true;
        else
            line_buffer_.append(reinterpret_cast<const char*>(buf), n.value);
    }
}

// Goes to DOS directly rather than through close, so last_error_ keeps its value. Calling it with
// no file open does no harm.
void Toolbox::close_lines()
{
    if (lines_handle_)
        pc_.dos().close(*lines_handle_);
    lines_handle_.reset();
    line_buffer_.clear();
    lines_ended_ = false;
}

// Swaps vector 24h around the call. The guard's destructor puts the old vector back after the
// result is formed, on every way out of the scope, exceptions included.
template <class F>
auto Toolbox::with_own_critical_handler(F call)
{
    Interrupts& ints = pc_.interrupts();
    FarPtr old = ints.vector(0x24);
    ints.set_vector(0x24, critical_entry_);
    struct Restore {
        Interrupts& ints;
        FarPtr old;
        ~Restore() { ints.set_vector(0x24, old); }
    } restore{ints, old};
    return call();
}

int Toolbox::directory(DirOp op, std::string_view path)
{
    Error e = with_own_critical_handler([&] {
        switch (op) {
        case DirOp::make: return pc_.dos().make_dir(path);
        case DirOp::remove: return pc_.dos().remove_dir(path);
        case DirOp::change: return pc_.dos().change_dir(path);
        }
        // Reached only by a DirOp value cast from a number outside the enumeration.
        return Error::invalid_function;
    });
    return noted(e);
}

char Toolbox::current_drive() const { return static_cast<char>('A' + pc_.dos().current_drive()); }

// Relies on DOS leaving the current drive unchanged when asked for one that does not exist. For
// 'c' the letter becomes 'C', drive 2 is selected, and only a read-back of 2 means it exists.
bool Toolbox::drive_exists(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return false;
    std::uint8_t old = pc_.dos().current_drive();
    pc_.dos().select_drive(static_cast<std::uint8_t>(letter - 'A'));
    bool exists = pc_.dos().current_drive() == letter - 'A';
    pc_.dos().select_drive(old);
    return exists;
}

// DOS counts drives from 1 here, as 0 means the default drive: 'C' gives 3, whereas drive_exists
// and first_sector_readable use 2. The letter is not range-checked.
std::int64_t Toolbox::free_space(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    auto space = with_own_critical_handler(
        [&] { return pc_.dos().free_space(static_cast<std::uint8_t>(letter - 'A' + 1)); });
    noted(space.error);
    return space.ok() ? std::int64_t{space.value.free_bytes()} : -1;
}

bool Toolbox::writable(char letter)
{
    std::string probe = std::string(1, letter) + ":\\WRTEST.$$$";
    return with_own_critical_handler([&] {
        auto h = pc_.dos().create(probe);
        noted(h.error);
        if (!h.ok())
            return false;
        // Closing and removing bypass noted, so last_error_ stays the result of the create.
        pc_.dos().close(h.value);
        pc_.dos().remove(probe);
        return true;
    });
}

bool Toolbox::first_sector_readable(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    auto sector = pc_.dos().read_boot_sector(static_cast<std::uint8_t>(letter - 'A'));
    noted(sector.error);
    return sector.ok();
}

// DOS measures blocks in paragraphs of 16 bytes; 9000h paragraphs are 589824 bytes, which needs
// the 32-bit result.
std::uint32_t Toolbox::free_memory() const { return std::uint32_t{pc_.dos().largest_free_block()} * 16; }

void Toolbox::beep() { pc_.beep(); }
void Toolbox::set_exit_code(int code) { pc_.dos().set_exit_code(code); }

void Toolbox::set_line_segment(int segment)
{
    if (segment == -1) {
        retrace_wait_ = false;
        return;
    }
    // The cast also accepts a segment passed as a signed 16-bit number: -18432 becomes B800h.
    line_segment_ = static_cast<std::uint16_t>(segment);
    retrace_wait_ = line_segment_ == kColourVideoSegment;
}

void Toolbox::write_line(int row, int column, std::string_view text, std::uint8_t attribute)
{
    // A row is 80 cells of two bytes, character then attribute, and both positions count from 1:
    // row 2, column 3 is offset 164. Nothing clips the text, so it runs on into the next row.
    auto at = static_cast<std::uint16_t>(160 * (row - 1) + 2 * (column - 1));
    Memory& m = pc_.memory();
    for (char c : text) {
        m.set_byte(FarPtr{line_segment_, at}, static_cast<std::uint8_t>(c));
        m.set_byte(FarPtr{line_segment_, static_cast<std::uint16_t>(at + 1)}, attribute);
        at = static_cast<std::uint16_t>(at + 2);
    }
}

void Toolbox::watch_key(std::uint8_t scan, std::uint8_t held, std::function<void()> action)
{
    // Replacing one active action with another does not hook again, so old_keyboard_ keeps the
    // handler found the first time.
    if (action && !key_action_)
        old_keyboard_ = stub_->hook(0x15, key_entry_);
    watched_scan_ = scan;
    watched_held_ = held;
    key_action_ = std::move(action);
}

void Toolbox::clock_setup(const ClockSetup& setup)
{
    clock_ = setup;
    // No real second equals -1, so the next tick draws with the new settings even within the same
    // second.
    last_second_ = -1;
}

void Toolbox::clock_on()
{
    // A second pass would save clock_entry_ as its own predecessor, and the timer handler would
    // call itself without end.
    if (clock_on_)
        return;
    old_timer_ = pc_.interrupts().vector(0x1C);
    pc_.interrupts().set_vector(0x1C, clock_entry_);
    // Must be set before draw_clock, which returns at once while the clock is off.
    clock_on_ = true;
    last_second_ = -1;
    draw_clock();
}

void Toolbox::clock_off()
{
    if (!clock_on_)
        return;
    // If another handler has been put in the vector since, writing old_timer_ would cut it off, so
    // the vector is left alone.
    if (pc_.interrupts().vector(0x1C) == clock_entry_)
        pc_.interrupts().set_vector(0x1C, old_timer_);
    clock_on_ = false;
}

std::string Toolbox::clock_text()
{
    DateTime t = pc_.clock().now();
    int hour = t.hour;
    char suffix = 0;
    if (!clock_.hour24) {
        suffix = hour < 12 ? 'a' : 'p';
        // Hour 0 becomes 12a, 12 becomes 12p and 13 becomes 1p.
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    char text[32];
    if (clock_.seconds)
        std::snprintf(text, sizeof text, "%2d%c%02d%c%02d", hour, clock_.separator, t.minute,
                      clock_.separator, t.second);
    else
        std::snprintf(text, sizeof text, "%2d%c%02d", hour, clock_.separator, t.minute);
    std::string out = text;
    if (suffix)
        out.push_back(suffix);
    // Pads on the left only and never shortens: " 1:05:09p" already fills the default 9 cells,
    // while a 24-hour time with seconds has 8 and gets one blank.
    if (static_cast<int>(out.size()) < clock_.width)
        out.insert(0, static_cast<std::size_t>(clock_.width) - out.size(), ' ');
    return out;
}

void Toolbox::draw_clock()
{
    if (!clock_on_)
        return;
    DateTime t = pc_.clock().now();
    // The timer ticks about 18 times a second, so most ticks stop here without touching video
    // memory.
    if (t.second == last_second_)
        return;
    last_second_ = t.second;
    std::string text = clock_text();
    FarPtr base{clock_.segment, static_cast<std::uint16_t>(clock_.offset + 160 * (clock_.row - 1) +
                                                           2 * (clock_.column - 1))};
    for (std::size_t i = 0; i < text.size(); ++i) {
        pc_.memory().set_byte(base.plus(static_cast<std::uint16_t>(2 * i)), static_cast<std::uint8_t>(text[i]));
        pc_.memory().set_byte(base.plus(static_cast<std::uint16_t>(2 * i + 1)), clock_.attribute);
    }
    // Drawn into a multitasker's shadow buffer, the clock asks for the
    // refresh of its cells.
    if (clock_.segment != pc_.video().segment()) {
        Regs r;
        // Function FFh takes ES:DI as the first changed cell and CX as the number of cells, not
        // bytes.
        r.ax = 0xFF00;
        r.es = base.segment;
        r.di = base.offset;
        r.cx = static_cast<std::uint16_t>(text.size());
        pc_.intr(0x10, r);
    }
}

} // namespace pc
