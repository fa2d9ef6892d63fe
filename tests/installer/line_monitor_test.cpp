// The serial line monitor on a real line: commdrv runs on a private socket
// with a pseudo-terminal or a loopback TCP peer as its line, the virtual
// PC reaches it through interrupt 14h, and the tests read what the status
// line shows against what the peer sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "driver/resident_driver.h"
#include "driver_process.h"
#include "installer/input/get_key.h"
#include "installer/line_monitor/line_display.h"
#include "installer/line_monitor/line_monitor.h"
#include "installer/program/program.h"
#include "line_peers.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/frontend.h"
#include "pc/machine/memory.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

using installer::LineMonitor;
using test_line::make_peer;
using test_line::Peer;
using test_line::PeerKind;

constexpr int kTitleWidth = 6; // " Line "
constexpr char kShownCr = static_cast<char>(176);

// A translation table file: the header words at bytes 6 and 8 give the
// table's offset and length; every code shows as itself except `changes`.
std::string table_file(const std::string& changes = {})
{
    std::string table(256, '\0');
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    for (std::size_t i = 0; i + 1 < changes.size(); i += 2)
        table[static_cast<unsigned char>(changes[i])] = changes[i + 1];
    return std::string("LINTBL") + '\x10' + '\0' + '\0' + '\x01' + std::string(6, '\0') + table;
}

// The virtual PC with the program's message file and the real driver on
// the peer's line.
struct LineMachine : test_installer::ProgramFixture {
    testing_support::TempDir dir;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<driver_test::DriverProcess> process;
    std::unique_ptr<driver::ResidentDriver> resident;

    explicit LineMachine(PeerKind kind, const std::string& table = table_file())
        : ProgramFixture(machine()), peer(make_peer(kind))
    {
        if (!table.empty())
            put("K7LINE.TBL", table);
        process = std::make_unique<driver_test::DriverProcess>(dir / "d.sock", dir / "d.log",
                                                               std::vector<std::string> {"--line", peer->line_option(), "--port", "2"});
        peer->connected();
        resident = std::make_unique<driver::ResidentDriver>(pc, dir / "d.sock");
        installer::ScreenSettings& s = screen();
        s.VideoType = installer::VideoKind::cga;
        s.VideoSegment = pc::kColourVideoSegment;
        s.NormalFore = 0;
        s.NormalBack = 7;
        installer::GetKey(installer::KeyCall::initialise);
    }
    static Setup machine()
    {
        Setup made;
        made.message_file = testing_support::read_file(MESSAGE_FILE);
        made.driver = false;
        made.key_feed = true;
        return made;
    }
    bool ready() const { return process->ready() && resident->loaded(); }

    std::string row25()
    {
        return pc.memory().read_string(pc::FarPtr {pc::kColourVideoSegment, 24 * 160}, 160);
    }
    static std::string characters(const std::string& cells)
    {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); i += 2)
            text += cells[i];
        return text;
    }
    std::string status_text() { return characters(row25()); }
    // The whole screen, its rows one after the other.
    std::string screen_text()
    {
        return characters(pc.memory().read_string(pc::FarPtr {pc::kColourVideoSegment, 0}, 4000));
    }
    std::uint8_t status_attribute(int column) { return static_cast<std::uint8_t>(row25()[static_cast<std::size_t>(2 * (column - 1) + 1)]); }
    // The 70 characters of the display line as the screen shows them.
    std::string display() { return status_text().substr(kTitleWidth, installer::kDisplayWidth); }
    int field(int number) { return installer::common_data().number(number); }

    // Starts the monitor through its choice box: the entry `choice` (1 or 2).
    void start(int choice)
    {
        for (int i = 1; i < choice; ++i)
            feed.steps.push_back({test_installer::key::kDown, {}});
        feed.steps.push_back({test_installer::key::kEnter, {}});
        LineMonitor(installer::kLineMonitorAsk);
    }
    // Gives the monitor turns until `done` holds, for at most a minute of
    // host time (the characters come through the driver as they come).
    template <class Done>
    bool turns_until(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            LineMonitor(installer::kLineMonitorTurn);
        }
        return true;
    }
    bool shows(const std::string& tail)
    {
        return turns_until([&] { return display().ends_with(tail); });
    }
    int beeps() const
    {
        const auto& lines = pc.transcript().lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "beep"));
    }
};

class LineMonitorOnALine : public testing::TestWithParam<PeerKind> {};

INSTANTIATE_TEST_SUITE_P(Peers, LineMonitorOnALine, testing::Values(PeerKind::pty, PeerKind::tcp),
                         [](const auto& peer) { return peer.param == PeerKind::pty ? "PseudoTerminal" : "TcpPeer"; });

TEST_P(LineMonitorOnALine, ShowsTheCharactersWithoutTheirEscapeSequencesAndBeepsOnBel)
{
    LineMachine m(GetParam(), table_file("x*"));
    ASSERT_TRUE(m.ready()) << m.process->output();
    // Labels of the ordinary status line are there before.
    for (int c = 0; c < 80; ++c)
        m.pc.memory().set_word(pc::FarPtr {pc::kColourVideoSegment, static_cast<std::uint16_t>(24 * 160 + 2 * c)}, 0x1F78);
    m.start(2);
    EXPECT_EQ(m.field(22), 1);
    EXPECT_EQ(m.status_text(), " Line " + std::string(74, ' '));
    EXPECT_EQ(installer::common_data().text(15), std::string(70, ' '));

    m.peer->send("ATZ\r\x1b[0;1mOK\a\x9b?25hbox\r\n");
    ASSERT_TRUE(m.shows(std::string("ATZ") + kShownCr + "OKbo*" + kShownCr)) << m.display();
    EXPECT_EQ(m.beeps(), 1);
    EXPECT_EQ(m.status_attribute(1), 0x70);
    EXPECT_EQ(m.status_attribute(76), 0x70);

    // Scroll Lock holds the line: nothing is taken while it is on, and
    // everything sent meanwhile comes after it, in order.
    pc::Memory& mem = m.pc.memory();
    mem.set_bda_byte(pc::bda::kKeyFlags, pc::key_flag::kScrollLock);
    m.peer->send("held");
    for (int i = 0; i < 2000; ++i)
        LineMonitor(installer::kLineMonitorTurn);
    EXPECT_EQ(m.status_text().substr(0, 6), " Line ");
    EXPECT_EQ(m.status_attribute(1), 0xF0); // the normal background with its intensity bit
    EXPECT_TRUE(m.display().ends_with(std::string("bo*") + kShownCr)) << m.display();
    mem.set_bda_byte(pc::bda::kKeyFlags, 0);
    ASSERT_TRUE(m.shows(std::string("bo*") + kShownCr + "held")) << m.display();
    EXPECT_EQ(m.status_attribute(1), 0x70);
}

// The display line that `count` characters of `sent` leave: its last 70,
// blanks before them while there are fewer.
std::string display_after(const std::string& sent, std::size_t count)
{
    const std::string shown = std::string(installer::kDisplayWidth, ' ') + sent.substr(0, count);
    return shown.substr(shown.size() - installer::kDisplayWidth);
}

// A front end that looks at the status row at every turn of the program's
// input loop, follows how far into `sent` it has come, and presses Enter
// once all of it is shown (or, should it never be, after a minute) so that
// the loop ends.
struct RowWatcher : pc::FrontEnd {
    LineMachine& m;
    const std::string& sent;
    std::size_t shown = 0;
    bool in_order = true;
    std::string before;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);

    RowWatcher(LineMachine& machine, const std::string& text) : m(machine), sent(text), before(machine.display()) {}
    void pump(pc::Pc& pc, pc::PollReason) override
    {
        const std::string now = m.display();
        if (now != before && in_order) {
            // The row moved on by some characters of `sent`, none left out
            // and none shown twice.
            std::size_t next = shown + 1;
            while (next <= sent.size() && display_after(sent, next) != now)
                ++next;
            in_order = next <= sent.size();
            shown = in_order ? next : shown;
            before = now;
        }
        const bool done = shown == sent.size() || !in_order || std::chrono::steady_clock::now() > deadline;
        if (done && pc.keyboard().empty())
            pc.keyboard().press(test_installer::key::kEnter);
    }
};

// Characters at the rate of a 115200-baud line while the program waits
// for a key in its input loop, the monitor showing every character: the
// status row shows each one, once and in order, and keeps up.
TEST_P(LineMonitorOnALine, AtPaceTwoTheInputLoopShowsEveryCharacterOfAFastLine)
{
    LineMachine m(GetParam());
    ASSERT_TRUE(m.ready()) << m.process->output();
    m.start(2);
    std::string sent;
    for (int i = 0; i < 23000; ++i)
        sent += static_cast<char>('!' + (i * 7 + i / 94) % 94);
    RowWatcher watcher(m, sent);
    m.pc.set_front_end(&watcher);
    std::thread sender([&] {
        // About 11,500 characters a second, in pieces of 115 every 10 ms.
        for (std::size_t at = 0; at < sent.size(); at += 115) {
            m.peer->send(sent.substr(at, 115));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string key = installer::WaitForKey();
    sender.join();
    m.pc.set_front_end(&m.feed);
    EXPECT_EQ(key, "\r");
    EXPECT_TRUE(watcher.in_order) << "after " << watcher.shown << " characters the row showed " << m.display();
    EXPECT_EQ(watcher.shown, sent.size());
    EXPECT_EQ(m.display(), display_after(sent, sent.size()));
}

// At pace 2 one turn takes every character that waits on the line, not
// one of them: what has arrived shows at the next turn.
TEST_P(LineMonitorOnALine, ATurnAtPaceTwoTakesEveryWaitingCharacter)
{
    LineMachine m(GetParam());
    ASSERT_TRUE(m.ready()) << m.process->output();
    m.start(2);
    std::string sent;
    for (int i = 0; i < 200; ++i)
        sent += static_cast<char>('A' + i % 26);
    m.peer->send(sent);
    // Time for the driver to have it all; should it come in pieces, a
    // turn or two more show the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int changing_turns = 0;
    std::string before = m.display();
    ASSERT_TRUE(m.turns_until([&] {
        const std::string now = m.display();
        changing_turns += now != before;
        before = now;
        return now == display_after(sent, sent.size());
    })) << m.display();
    EXPECT_LE(changing_turns, 5);
}

TEST_P(LineMonitorOnALine, TheWatchTextRaisesTheNotificationOnceItArrives)
{
    LineMachine m(GetParam());
    ASSERT_TRUE(m.ready()) << m.process->output();
    m.put("K7WATCH.TXT", "CONNECT\r\n\x1a");
    m.start(2);
    m.peer->send("CONNEC");
    ASSERT_TRUE(m.shows("CONNEC"));
    EXPECT_EQ(m.field(48), 0);
    m.peer->send("T");
    ASSERT_TRUE(m.shows("CONNECT"));
    EXPECT_EQ(m.field(48), 1);
    // Taken by the dialogue, it does not come back until the text arrives again.
    installer::common_data().put_number(48, 0);
    for (int i = 0; i < 200; ++i)
        LineMonitor(installer::kLineMonitorTurn);
    EXPECT_EQ(m.field(48), 0);
    m.peer->send("CONNECT");
    ASSERT_TRUE(m.shows("TCONNECT"));
    EXPECT_EQ(m.field(48), 1);
}

// However the line goes, the characters it sent are shown first, then the
// monitor is off and the status line says so.
TEST_P(LineMonitorOnALine, TheLineGoingAwaySwitchesTheMonitorOff)
{
    for (const bool kill_driver : {false, true}) {
        SCOPED_TRACE(kill_driver ? "the driver stops" : "the peer closes");
        LineMachine m(GetParam());
        ASSERT_TRUE(m.ready()) << m.process->output();
        m.start(2);
        m.peer->send("BYE");
        ASSERT_TRUE(m.shows("BYE"));
        if (kill_driver)
            m.process->signal(SIGKILL);
        else
            m.peer->close();
        ASSERT_TRUE(m.turns_until([&] { return m.field(22) == 0; }));
        EXPECT_EQ(m.status_text(), " Line monitor off" + std::string(63, ' '));
        // Nothing more happens on further turns, and it can be asked again.
        LineMonitor(installer::kLineMonitorTurn);
        EXPECT_EQ(m.field(22), 0);
    }
}

TEST(LineMonitor, TheChoiceBoxSwitchesItOffAndEscChangesNothing)
{
    LineMachine m(PeerKind::tcp);
    ASSERT_TRUE(m.ready()) << m.process->output();
    m.start(1);
    m.peer->send("on");
    ASSERT_TRUE(m.shows("on"));
    EXPECT_TRUE(m.has("K7LINE.FLG"));

    // One character a clock tick at most: over a number of turns no more
    // characters show than ticks went by, though more were waiting.
    const std::string waiting(40, '.');
    m.peer->send(waiting);
    ASSERT_TRUE(m.shows("on."));
    const std::uint32_t first = m.pc.clock().ticks();
    for (int i = 0; i < 200; ++i)
        LineMonitor(installer::kLineMonitorTurn);
    const std::uint32_t ticks = m.pc.clock().ticks() - first;
    const std::string line = m.display();
    const auto shown = static_cast<std::uint32_t>(std::count(line.begin(), line.end(), '.'));
    EXPECT_LE(shown, ticks + 2);
    EXPECT_LT(ticks + 2, waiting.size()); // else the count proves nothing
    ASSERT_TRUE(m.shows("on" + waiting));

    m.feed.steps.push_back({test_installer::key::kEsc, {}});
    LineMonitor(installer::kLineMonitorAsk);
    EXPECT_EQ(m.field(22), 1);
    EXPECT_TRUE(m.display().ends_with("on" + waiting));

    m.start(3);
    EXPECT_EQ(m.field(22), 0);
    EXPECT_EQ(m.status_text(), " Line monitor off" + std::string(63, ' '));
    // Started again, the line begins blank.
    m.start(2);
    EXPECT_EQ(m.display(), std::string(70, ' '));
}

// A table file that is missing or whose table lies past its end is
// reported on every call, and the monitor does not start until the file is
// sound.
TEST(LineMonitor, ABadTableFileIsReportedEachTimeUntilItIsMended)
{
    struct Case {
        std::string table;
        std::string notice;
    } const cases[] = {
        {"", "The line monitor cannot find its table file K7LINE.TBL."},
        {table_file().substr(0, 200), "The table file of the line monitor cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        LineMachine m(PeerKind::tcp, c.table);
        ASSERT_TRUE(m.ready()) << m.process->output();
        for (int i = 0; i < 2; ++i) {
            std::string screen;
            m.feed.steps.push_back({0, [&] { screen = m.screen_text(); }});
            m.feed.steps.push_back({test_installer::key::kEnter, {}});
            LineMonitor(installer::kLineMonitorAsk);
            EXPECT_NE(screen.find(c.notice), std::string::npos) << screen;
            EXPECT_EQ(m.field(22), 0);
        }
        m.put("K7LINE.TBL", table_file());
        m.start(2);
        EXPECT_EQ(m.field(22), 1);
    }
}

// The escape state on its own: which characters keep a sequence going.
TEST(LineDisplay, EscapeSequencesAndControlCharacters)
{
    struct Case {
        const char* name;
        std::string received;
        std::string shown;
    } const cases[] = {
        {"a colour sequence ends with its final letter, unshown", "\x1b[1;31mA", "A"},
        {"a private mode sequence", "\x1b[?25lB", "B"},
        {"CSI starts a sequence too", "\x9b" "2JC", "C"},
        {"ESC inside a sequence keeps it going", "\x1b[\x1b" "1mD", "D"},
        {"a quote keeps it going", "\x1b\"xE", "E"},
        {"other control characters are passed over", "F\x01\x08\tG\n", "FG"},
        {"CR shows", "H\r", std::string("H") + kShownCr},
    };
    for (const Case& c : cases) {
        installer::LineDisplay d;
        d.set_sequence_chars("[0123456789;?");
        d.reset();
        for (char ch : c.received)
            d.receive(static_cast<std::uint8_t>(ch));
        EXPECT_EQ(d.text(), std::string(70 - c.shown.size(), ' ') + c.shown) << c.name;
        EXPECT_FALSE(d.in_escape()) << c.name;
    }
}

} // namespace
