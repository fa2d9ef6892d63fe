// The installer's program on a virtual PC, for the tests of its modules:
// drive C: on a temporary folder (with A: holding one diskette, an empty
// diskette drive B: and hard drive D: when asked), the program started
// from C:\, a clock that moves a little at every look so that waits in
// ticks end at once, a message file on C: made from the texts the tests
// use, and the one Program, current and with its key hand-offs connected.
// The stand-ins of stand_ins.h take the resident driver's place and type
// the keys; the screen reads back as rows of text or of attribute letters.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/hot_keys/key_handoff.h"
#include "installer/input/get_key.h"
#include "installer/program/program.h"
#include "installer/screen/boxes.h"
#include "messages/message_file.h"
#include "messages/message_names.h"
#include "messages/source_reader.h"
#include "messages/source_writer.h"
#include "pc/bios/console.h"
#include "support/cp437.h"
#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/bios/mouse.h"
#include "pc/machine/settings.h"
#include "pc/bios/video.h"
#include "stand_ins.h"
#include "test_support.h"

namespace test_installer {

// A message of the tests' own: a notice with an insert.
inline constexpr messages::MessageId kDiskFull {1, 77};

// The texts that the modules fetch in the tests, by the names the modules
// know them by. The case pairs raise u-umlaut and c-cedilla.
inline const messages::Messages kTexts = {
    {msg::kCasePairs, "\x81\x9A\x87\x80"},
    {msg::kBadFileName, "That is not a valid file name."},
    {msg::kHelpLabel, "F1 Help"},
    {msg::kBackLabel, "Esc Go back"},
    {kDiskFull, "Disk <INSERT> is full."},
    {msg::kNoDriver, "No driver."},
    {msg::kKeyWindowOpen, "Not while another key's window is open."},
    {msg::kHelpText, "Help for this screen"},
    {msg::kMonitorChoices, "Slow,Fast,Off"},
    {msg::kMonitorChoiceTitle, "Monitor"},
    {msg::kMonitorTitle, "Line"},
    {msg::kMonitorOff, "off"},
    {msg::kFileToEdit, "File to edit:"},
    {msg::kPathToShow, "Path to show:"},
    {msg::kListStatus, "Choose"},
    {msg::kArrivalNotice, "Text arrived"},
    {msg::kInputStatus, "Type, then Enter"},
    {msg::kYesLetter, "Y"},
    {msg::kWatchOnProgramDrive, ":\\WATCH.TXT"},
    {msg::kWatchHere, "WATCH.TXT"},
    {msg::kMonitorMarker, ":\\MONITOR.ON"},
    {msg::kLineTable, "LINE.TBL"},
    {msg::kRestartFlag, "RESTART.FLG"},
    {msg::kNoticeFile, ":\\K7NOTE.TXT"},
    {msg::kMemoryFlag, "MEMORY.FLG"},
    {msg::kKeyboardFile, ":\\K7KEYS.DAT"},
    {msg::kSequenceCharacters, "[0123456789;?"},
    {msg::kEmulateContext, "EMULATE"},
    {msg::kHelpBoxContext, "HELPBOX"},
    {msg::kYieldingVideoType, "DESQ"},
    {msg::kRefreshingVideoType, "TVIEW"},
    {msg::kDigits, "0123456789"},
    {msg::kNoLetter, "J"},
    {msg::kPickListContext, "PICKLIST"},
    {msg::kInputBoxContext, "INPUTBOX"},
    {msg::kWordSeparators, "\\/:.,;-_"},
};
// Those texts as a message source.
inline const std::string kMessages = messages::write_source(kTexts, "");

// The scan codes of the keys the tests press, written out here rather than
// taken from the installer's, so that a wrong code there shows.
namespace scan {
inline constexpr int kEsc = 1, kBackspace = 14, kAltQ = 16, kAltE = 18, kAltT = 20, kAltI = 23, kEnter = 28;
inline constexpr int kAltA = 30, kAltD = 32, kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltM = 50;
inline constexpr int kF1 = 59, kF3 = 61, kF5 = 63, kF7 = 65, kF8 = 66, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81;
inline constexpr int kIns = 82, kDel = 83, kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlHome = 119;
} // namespace scan

// BIOS codes of the keys the tests press (scan code high, character low).
namespace key {
constexpr std::uint16_t code(int scan, int character = 0) { return static_cast<std::uint16_t>(scan << 8 | character); }
inline constexpr std::uint16_t kEnter = code(scan::kEnter, 13), kEsc = code(scan::kEsc, 27);
inline constexpr std::uint16_t kBackspace = code(scan::kBackspace, 8);
inline constexpr std::uint16_t kUp = code(scan::kUp), kDown = code(scan::kDown), kPgUp = code(scan::kPageUp);
inline constexpr std::uint16_t kPgDn = code(scan::kPageDown), kHome = code(scan::kHome), kEnd = code(scan::kEnd);
inline constexpr std::uint16_t kLeft = code(scan::kLeft), kRight = code(scan::kRight);
inline constexpr std::uint16_t kCtrlHome = code(scan::kCtrlHome), kCtrlEnd = code(scan::kCtrlEnd);
inline constexpr std::uint16_t kF1 = code(scan::kF1), kF5 = code(scan::kF5);
inline constexpr std::uint16_t kAltE = code(scan::kAltE), kAltT = code(scan::kAltT), kAltX = code(scan::kAltX);
inline constexpr std::uint16_t kAltV = code(scan::kAltV), kAltM = code(scan::kAltM);
// A printable character, with a made-up scan code.
constexpr std::uint16_t ch(char c) { return static_cast<std::uint16_t>(0x1000 | static_cast<std::uint8_t>(c)); }
} // namespace key

// Batches of keys that the line editor is given at once.
namespace typed {
using Keys = std::vector<std::uint16_t>;
inline Keys text(const std::string& typed)
{
    Keys keys;
    for (char c : typed)
        keys.push_back(key::ch(c));
    return keys;
}
inline Keys extended(int scan) { return {static_cast<std::uint16_t>(scan << 8)}; }
inline Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline const Keys kEnter = {key::kEnter}, kEsc = {key::kEsc}, kBackspace = {key::kBackspace};
} // namespace typed

// The inside corners of a box, as one value.
struct Corners {
    int top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const Corners&, const Corners&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Corners& c)
    {
        return os << "(" << c.top << "," << c.left << ")-(" << c.bottom << "," << c.right << ")";
    }
};

inline std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// What ended the program, when something did.
inline std::optional<pc::ProgramExit> ended_by(const std::function<void()>& run)
{
    try {
        run();
    } catch (const pc::ProgramExit& e) {
        return e;
    }
    return std::nullopt;
}

class ProgramFixture {
public:
    // How the screen and the keys start.
    enum class Look {
        plain,  // as the program's state makes it
        keys,   // the colour buffer, the mouse's buttons, the key input's settings read
        screen, // the display's buffer, white on blue for the bare screen, the same colours in the driver
        boxes,  // that screen blank, with boxes that open at once
        editor, // the screen blank, the key input's settings read
        lists,  // the boxes' screen in white on blue, the key feed, the key input's settings read
    };

    struct Setup {
        std::function<void(pc::Config&)> machine; // changes to the machine's settings
        std::string messages = kMessages;         // the source of the message file on C: (none when empty)
        std::optional<std::string> message_file;  // or the bytes of one
        bool drives = false;                      // A: with one diskette, an empty B:, and D:
        bool driver = true;                       // the stand-in resident driver
        bool key_feed = false;                    // keys typed as the program asks for them
        Look look = Look::plain;
    };

    // A machine with neither message file nor driver, for the modules that
    // need neither.
    static Setup bare()
    {
        Setup setup;
        setup.messages.clear();
        setup.driver = false;
        return setup;
    }
    // The plain look on a machine with `machine`'s changes; the same without
    // the driver.
    static Setup changed(const std::function<void(pc::Config&)>& machine)
    {
        Setup setup;
        setup.machine = machine;
        return setup;
    }
    static Setup without_driver()
    {
        Setup setup;
        setup.driver = false;
        return setup;
    }
    // The file services' machine: A:, B: and D: besides C:, the drives of
    // `read_only` write-protected, no driver.
    static Setup disks(const std::set<char>& read_only = {})
    {
        Setup setup;
        setup.drives = true;
        setup.driver = false;
        setup.machine = [read_only](pc::Config& config) { config.read_only = read_only; };
        return setup;
    }
    // `look`, with what it needs: the key feed for the lists, no driver for
    // the key input alone.
    static Setup with(Look look, const std::function<void(pc::Config&)>& machine = {})
    {
        Setup setup;
        setup.look = look;
        setup.machine = machine;
        setup.driver = look != Look::keys;
        setup.key_feed = look == Look::lists;
        return setup;
    }

    // The plain look with the stand-in driver, on a machine with `machine`'s
    // changes.
    explicit ProgramFixture(const std::function<void(pc::Config&)>& machine) : ProgramFixture(changed(machine)) {}
    ProgramFixture() : ProgramFixture(Setup()) {}
    explicit ProgramFixture(Setup setup)
        : machine_(make_machine(setup)), pc(*machine_), program(pc), use(program)
    {
        if (setup.message_file)
            put("K7SVCMSG.ENC", *setup.message_file);
        else if (!setup.messages.empty())
            put("K7SVCMSG.ENC", messages::build_message_file(messages::read_source(setup.messages, "test")));
        if (setup.driver)
            driver = std::make_unique<StandInDriver>(pc);
        if (setup.key_feed)
            pc.set_front_end(&feed);
        installer::connect_key_hand_offs(program);
        look(setup.look);
    }
    ~ProgramFixture() { pc.set_front_end(nullptr); }
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    testing_support::TempDir c, a, d;
    std::chrono::nanoseconds now {0};

private:
    std::unique_ptr<pc::Pc> machine_;

public:
    pc::Pc& pc;
    installer::Program program;
    installer::UseProgram use;
    std::unique_ptr<StandInDriver> driver;
    KeyFeed feed;

    pc::Dos& dos() { return pc.dos(); }
    installer::ScreenSettings& screen() { return program.screen(); }
    installer::CommonData& common() { return program.common(); }

    // Files by their host names: on C:, or on drive A:, C: or D:.
    std::string host(char drive, const std::string& name) const
    {
        return drive == 'A' ? a / name : drive == 'D' ? d / name : c / name;
    }
    void put(const std::string& name, const std::string& bytes) { put('C', name, bytes); }
    void put(char drive, const std::string& name, const std::string& bytes)
    {
        testing_support::write_file(host(drive, name), bytes);
    }
    bool has(const std::string& name) const { return has('C', name); }
    bool has(char drive, const std::string& name) const { return testing_support::file_exists(host(drive, name)); }
    std::string read(char drive, const std::string& name) const { return testing_support::read_file(host(drive, name)); }

    // `layout` as the national Alt-key layout on C:, read by the key input
    // at once.
    void keyboard_layout(const std::string& layout)
    {
        put("K7KEYS.DAT", layout);
        installer::GetKey(installer::KeyCall::initialise);
    }

    // A key as the BIOS stores it: scan code and character.
    void press(int scan, int character = 0, std::uint8_t held = 0)
    {
        pc.keyboard().press(static_cast<std::uint16_t>((scan << 8) | character), held);
    }
    // Keys put straight into the BIOS buffer, before anything runs.
    void buffer(std::initializer_list<std::uint16_t> codes)
    {
        for (std::uint16_t code : codes)
            pc.keyboard().press(code);
    }

    // Keys and texts for the key feed, typed one at a time as the program
    // asks for them.
    void keys(std::initializer_list<std::uint16_t> codes)
    {
        for (std::uint16_t code : codes)
            feed.steps.push_back(KeyFeed::Step {code, {}});
    }
    void type(const std::string& text)
    {
        for (char ch : text)
            feed.steps.push_back(KeyFeed::Step {key::ch(ch), {}});
    }
    // One look for a key that finds none.
    void no_key() { feed.steps.push_back(KeyFeed::Step {0, [] {}}); }
    // Rows top to bottom of columns left to right, text and attributes,
    // taken when the program next waits for a key.
    struct Picture {
        std::vector<std::string> text, attributes;
    };
    void picture(Picture& into, int top, int bottom, int left, int right)
    {
        feed.steps.push_back(KeyFeed::Step {0, [this, &into, top, bottom, left, right] {
                                                into.text = text(top, bottom, left, right);
                                                into.attributes = attributes(top, bottom, left, right, kListLegend);
                                            }});
    }

    // What the screen held each time the line editor looked for a key and
    // found none, and the cursor then.
    struct Shot {
        std::vector<std::string> rows; // rows 1 to 25
        int cursor_row = 0, cursor_col = 0;
        std::uint8_t shape_start = 0, shape_end = 0;
        std::int16_t input_box_active = 0;
    };
    std::vector<Shot> shots;

    // Runs `edit` with the batches of keys typed one after the other, each
    // once the editor has used up the one before (a shot is taken before
    // each batch); a run that still waits after the last batch ends with Esc
    // keys.
    template <typename Edit>
    auto run(const std::vector<typed::Keys>& batches, Edit edit)
    {
        std::size_t next = 0;
        InterruptSpy spy(pc, 0x16, [&](const pc::Regs& in, const pc::Regs& out) {
            if (in.ah() != 0x01 || !out.zero)
                return;
            shots.push_back(shot());
            const typed::Keys keys = next < batches.size() ? batches[next++] : typed::kEsc;
            for (std::uint16_t k : keys)
                pc.keyboard().press(k);
        });
        return edit();
    }
    Shot shot()
    {
        return Shot {text(1, 25), pc.console().row(), pc.console().column(), pc.video().cursor_start(),
                     pc.video().cursor_end(), common().number(44)};
    }

    // The cell at (row, column), counted from 1, of the settings' screen
    // buffer.
    pc::Memory& mem() { return pc.memory(); }
    pc::FarPtr cell(int row, int column)
    {
        const installer::ScreenSettings& s = screen();
        return pc::FarPtr {s.VideoSegment, static_cast<std::uint16_t>(s.VideoOffset + 160 * (row - 1) + 2 * (column - 1))};
    }
    std::uint8_t char_at(int row, int column) { return mem().byte(cell(row, column)); }
    std::uint8_t attribute_at(int row, int column) { return mem().byte(cell(row, column).plus(1)); }

    // Rows top to bottom (counted from 1) of columns left to right, as
    // UTF-8 text.
    std::vector<std::string> text(int top, int bottom, int left = 1, int right = 80)
    {
        std::vector<std::string> rows;
        for (int r = top; r <= bottom; ++r) {
            std::string bytes;
            for (int col = left; col <= right; ++col)
                bytes += static_cast<char>(char_at(r, col));
            rows.push_back(support::cp437_to_utf8(bytes));
        }
        return rows;
    }

    // Attribute letters of the boxes' screen (bare screen, normal colours,
    // see-through shadow, drawn shadow, highlighted text) and of the lists'
    // (bare screen, box in white on blue, the bar and the typed letters,
    // see-through shadow).
    inline static const std::map<std::uint8_t, char> kBoxLegend {
        {0x07, '.'}, {0x70, 'N'}, {0x08, 's'}, {0x4E, 'S'}, {0xF0, 'H'}};
    inline static const std::map<std::uint8_t, char> kListLegend {{0x07, '.'}, {0x1F, 'N'}, {0x70, 'B'}, {0x08, 's'}};

    // The same rows with each attribute shown as the letter `legend` gives
    // it, '?' for one it does not name.
    std::vector<std::string> attributes(int top, int bottom, int left, int right,
                                        const std::map<std::uint8_t, char>& legend)
    {
        std::vector<std::string> rows;
        for (int r = top; r <= bottom; ++r) {
            std::string row;
            for (int col = left; col <= right; ++col) {
                auto it = legend.find(attribute_at(r, col));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Blanks in grey on black everywhere.
    void clear()
    {
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col)
                mem().set_word(cell(r, col), 0x0720);
    }
    // Fills the whole screen with a pattern of characters and attributes,
    // so that a restore that misses a cell shows.
    void fill_pattern()
    {
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col)
                mem().set_word(cell(r, col), static_cast<std::uint16_t>(((0x07 + (col % 3) * 0x10) << 8) |
                                                                       ('a' + (r * 7 + col) % 26)));
    }
    // The bytes of the visible screen.
    std::string memory() { return mem().read_string(cell(1, 1), 4000); }

    // A box around the inside `c`; the corners as OpenBox left them.
    int open(Corners at, std::string_view title = "")
    {
        return installer::OpenBox(at.top, at.left, at.bottom, at.right, title);
    }
    Corners open_at(Corners at, std::string_view title = "")
    {
        installer::OpenBox(at.top, at.left, at.bottom, at.right, title);
        return at;
    }
    // The inside of the frame on the screen: within its top-left and
    // bottom-right corners; all zero when there is none.
    Corners frame_on_screen()
    {
        Corners found;
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col) {
                if (char_at(r, col) == 201 && found.top == 0) {
                    found.top = r + 1;
                    found.left = col + 1;
                }
                if (char_at(r, col) == 188) {
                    found.bottom = r - 1;
                    found.right = col - 1;
                }
            }
        return found;
    }
    // The attribute picture of a blank screen with only the frame of a box
    // around `inside`, in the normal colours.
    std::vector<std::string> attributes_without_box(Corners inside)
    {
        std::vector<std::string> rows(25, std::string(80, '.'));
        for (int r = inside.top - 1; r <= inside.bottom + 1; ++r)
            for (int col = inside.left - 1; col <= inside.right + 1; ++col)
                rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(col - 1)] = 'N';
        return rows;
    }

private:
    std::unique_ptr<pc::Pc> make_machine(const Setup& setup)
    {
        pc::Config config;
        config.drives = pc::parse_drive_map("C=" + c.str());
        if (setup.drives) {
            config.drives.push_back({'A', {a.path()}});
            config.drives.push_back({'B', {}});
            config.drives.push_back({'D', {d.path()}});
        }
        config.start = "C:\\INSTALL.EXE";
        config.clock_start = pc::civil_seconds(pc::DateTime {1991, 3, 5, 12, 0, 0, 0, 0});
        if (setup.machine)
            setup.machine(config);
        return std::make_unique<pc::Pc>(std::move(config), [this] { return now += std::chrono::milliseconds(5); });
    }

    void look(Look look)
    {
        installer::ScreenSettings& s = screen();
        if (look == Look::keys) {
            s.VideoType = installer::VideoKind::cga;
            s.VideoSegment = pc::kColourVideoSegment;
            s.MouseButtons = pc.mouse().buttons();
        }
        if (look == Look::screen || look == Look::boxes || look == Look::editor || look == Look::lists) {
            const bool mono = pc.video().monochrome();
            const std::uint16_t segment = mono ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
            s.VideoType = mono ? installer::VideoKind::mono : installer::VideoKind::cga;
            s.VideoSegment = segment;
            s.ScreenFore = 15;
            s.ScreenBack = 1;
            driver->keep(0xF5, 0x010F);
            driver->keep(0xF6, 0x0700);
            driver->keep(0xF7, 0x0000);
            driver->keep(0xFC, segment);
            driver->keep(0xFD, 0);
            driver->keep(0xFE, 0);
        }
        if (look == Look::boxes || look == Look::lists)
            s.ExplodeBoxes = 0;
        if (look == Look::lists) {
            s.NormalFore = 15;
            s.NormalBack = 1;
        }
        if (look == Look::keys || look == Look::editor || look == Look::lists)
            installer::GetKey(installer::KeyCall::initialise);
        if (look == Look::boxes || look == Look::editor || look == Look::lists)
            clear();
    }
};

// The fixture in one look, on a machine with `adjust`'s changes, for the
// tests that use that look throughout.
template <ProgramFixture::Look kLook>
struct InLook : ProgramFixture {
    explicit InLook(const std::function<void(pc::Config&)>& adjust = {}) : ProgramFixture(with(kLook, adjust)) {}
};
using KeyMachine = InLook<ProgramFixture::Look::keys>;
using Screen = InLook<ProgramFixture::Look::screen>;
using Boxes = InLook<ProgramFixture::Look::boxes>;
using EditScreen = InLook<ProgramFixture::Look::editor>;
using ListScreen = InLook<ProgramFixture::Look::lists>;

} // namespace test_installer
