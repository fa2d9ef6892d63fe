// The terminal front end in a real terminal under tmux, through pcdemo:
// the selected entry of its list in a rendition of its own where the
// terminal has no colours, the diskette state in the title and on the row
// under the screen, the request to grow and the notice of a terminal that
// stays too small, and a paste longer than the type-ahead buffer.
#include "test_support.h"
#include "tmux_session.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// The renditions in force at a cell of a line that tmux captured with its
// escape sequences (capture-pane -e): the SGR codes that matter here.
struct Rendition {
    bool bold = false, dim = false, underline = false, reverse = false;
    bool operator==(const Rendition&) const = default;
};

void apply_sgr(Rendition& r, const std::string& params)
{
    std::string p;
    auto one = [&r](int code) {
        switch (code) {
        case 0: r = {}; break;
        case 1: r.bold = true; break;
        case 2: r.dim = true; break;
        case 4: r.underline = true; break;
        case 7: r.reverse = true; break;
        case 22: r.bold = r.dim = false; break;
        case 24: r.underline = false; break;
        case 27: r.reverse = false; break;
        default: break;
        }
    };
    for (char c : params + ";") {
        if (c == ';') {
            one(p.empty() ? 0 : std::atoi(p.c_str()));
            p.clear();
        } else {
            p.push_back(c);
        }
    }
}

// The rendition of the first character of `text` on the captured line
// that holds it; nullopt when no line does.
std::optional<Rendition> rendition_of(const std::string& captured, const std::string& text)
{
    std::istringstream lines(captured);
    std::string line;
    while (std::getline(lines, line)) {
        Rendition r;
        std::string visible;
        std::vector<Rendition> at;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t end = line.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
                if (end == std::string::npos)
                    break;
                if (line[end] == 'm')
                    apply_sgr(r, line.substr(i + 2, end - i - 2));
                i = end;
                continue;
            }
            visible.push_back(line[i]);
            at.push_back(r);
        }
        if (auto pos = visible.find(text); pos != std::string::npos)
            return at[pos];
    }
    return std::nullopt;
}

struct Folders {
    TempDir tmp;
    std::string drives;
    Folders()
    {
        for (const char* d : {"c", "disk1", "disk2"})
            std::filesystem::create_directories(tmp / d);
        write_file(tmp / "disk1/DISK1.TAG", "1");
        write_file(tmp / "disk2/DISK2.TAG", "2");
        drives = "A=" + (tmp / "disk1") + "|" + (tmp / "disk2") + ";C=" + (tmp / "c");
    }
};

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

TEST(Terminal, WithoutColoursTheSelectedEntryHasARenditionOfItsOwn)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    for (const char* settings : {"env TERM=vt100", "env NO_COLOR=1"}) {
        SCOPED_TRACE(settings);
        Folders f;
        pc_test::Tmux tmux;
        std::string why;
        if (!tmux.start_pcdemo(PCDEMO_PATH, f.drives, why, 80, 25, settings))
            GTEST_SKIP() << why;
        auto entries = [&tmux] {
            std::string screen = tmux.output("capture-pane -e -p -t demo");
            return std::vector<std::optional<Rendition>>{rendition_of(screen, "One "), rendition_of(screen, "Two "),
                                                         rendition_of(screen, "Three ")};
        };
        auto before = entries();
        ASSERT_TRUE(before[0] && before[1] && before[2]) << tmux.capture();
        EXPECT_NE(*before[0], *before[1]) << "the selected entry looks like the others";
        EXPECT_EQ(*before[1], *before[2]);
        tmux.run("send-keys -t demo Down");
        ASSERT_TRUE(tmux.wait_for("Last key:  Down")) << tmux.capture();
        auto after = entries();
        ASSERT_TRUE(after[0] && after[1] && after[2]) << tmux.capture();
        EXPECT_EQ(*after[1], *before[0]) << "the bar did not move with its rendition";
        EXPECT_EQ(*after[0], *before[1]);
        EXPECT_EQ(*after[2], *before[2]);
        tmux.run("send-keys -t demo Escape");
        EXPECT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
    }
}

// The title comes through the status line of tmux's own description and
// through xterm's title sequence; the row under the screen says the same.
TEST(Terminal, TheTitleAndTheRowUnderTheScreenSayWhatIsInTheDrives)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    for (const char* settings : {"", "env TERM=xterm-256color"}) {
        SCOPED_TRACE(settings);
        Folders f;
        pc_test::Tmux tmux;
        std::string why;
        if (!tmux.start_pcdemo(PCDEMO_PATH, f.drives, why, 80, 30, settings))
            GTEST_SKIP() << why;
        auto title = [&tmux] { return trimmed(tmux.output("display -p -t demo '#{pane_title}'")); };
        const std::string first = "A: disk1 (1 of 2)   Ctrl-F4 changes diskettes";
        EXPECT_TRUE(tmux.wait_for(first)) << tmux.capture();
        EXPECT_EQ(title(), "pcdemo - " + first);
        tmux.run("send-keys -t demo C-F4 a 2");
        EXPECT_TRUE(tmux.wait_for("Disk in A: DISK2.TAG")) << tmux.capture();
        EXPECT_TRUE(tmux.wait_for(" A: disk2 (2 of 2)   Ctrl-F4")) << tmux.capture();
        EXPECT_EQ(title(), "pcdemo - A: disk2 (2 of 2)   Ctrl-F4 changes diskettes");
        tmux.run("send-keys -t demo Escape");
        ASSERT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
        EXPECT_EQ(title().find("Ctrl-F4"), std::string::npos) << "the title was not put back: " << title();
    }
}

// An 80x24 terminal is asked for 80x25; tmux does not grow on request, so
// the notice shows and no key reaches the program until the window fits.
TEST(Terminal, ATerminalTooSmallIsAskedToGrowAndTheProgramWaitsForIt)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    Folders f;
    pc_test::Tmux tmux;
    std::string raw = f.tmp / "raw.out";
    std::string why;
    // pcdemo starts a second late, once what it writes is recorded.
    if (!tmux.start_pcdemo(PCDEMO_PATH, f.drives, why, 80, 24, "sleep 1;", "") ||
        tmux.run("pipe-pane -o -t demo 'cat >> " + raw + "'") != 0)
        GTEST_SKIP() << why;
    ASSERT_TRUE(tmux.wait_for("this program needs at least 80 columns and 25 rows")) << tmux.capture();
    EXPECT_NE(tmux.capture().find("The terminal is 80x24"), std::string::npos) << tmux.capture();
    EXPECT_NE(read_file(raw).find("\x1b[8;25;80t"), std::string::npos) << "no resize request";
    tmux.run("send-keys -t demo -l lost");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.run("resize-window -t demo -x 80 -y 25");
    ASSERT_TRUE(tmux.wait_for("Virtual PC demo")) << tmux.capture();
    tmux.run("send-keys -t demo -l ok");
    EXPECT_TRUE(tmux.wait_for("Typed:     ok ")) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    EXPECT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
}

TEST(Terminal, APasteLongerThanTheTypeAheadBufferArrivesWhole)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    Folders f;
    pc_test::Tmux tmux;
    std::string why;
    if (!tmux.start_pcdemo(PCDEMO_PATH, f.drives, why))
        GTEST_SKIP() << why;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text.push_back(static_cast<char>(i % 10 == 9 ? '0' + i / 10 % 10 : 'a' + i % 26));
    write_file(f.tmp / "paste.txt", text);
    tmux.run("load-buffer -b answer " + (f.tmp / "paste.txt"));
    tmux.run("paste-buffer -b answer -t demo");
    EXPECT_TRUE(tmux.wait_for("Length:    200 ")) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Typed:     " + text.substr(150)), std::string::npos) << tmux.capture();
    tmux.run("send-keys -t demo Escape");
    EXPECT_TRUE(tmux.wait_for("pcdemo ended with 0")) << tmux.capture();
}
