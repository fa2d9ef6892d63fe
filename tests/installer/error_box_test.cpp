// Tests of the error box: a message with its insert in a box at
// row 10, one beep for each box, and whatever the user answers, the screen
// as it was afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/errors/error_box.h"
#include "program_fixture.h"

namespace {

using test_installer::kDiskFull;
using test_installer::ListScreen;
using test_installer::repeat;
using namespace test_installer::key;

// What one box left to be checked: its picture while it waited for an answer, the beeps by the
// time it returned, and whether screen memory then matched the copy taken before the call.
struct Shown {
    ListScreen::Picture picture;
    int beeps = 0;
    bool screen_back = false;
};

// The box of `message` as the program waits for the answer typed by
// `answer`, rows 9 to 12 of columns `left` to `right`.
Shown error_box(messages::MessageId message, const std::string& insert, std::vector<std::uint16_t> answer, int left,
                int right)
{
    ListScreen s;
    // The box needs something to cover: on a blank screen a box that merely wiped itself to blanks
    // would pass as restored.
    s.fill_pattern();
    const std::string before = s.memory();
    Shown shown;
    // ErrorBox does not return until it is answered, so the picture is queued ahead of the call,
    // and ahead of the answer keys; after them it would find no box left to take. This is also why
    // a typed 'y' never shows in the expected rows.
    s.picture(shown.picture, 9, 12, left, right);
    for (std::uint16_t k : answer)
        s.keys({k});
    installer::ErrorBox(message, insert);
    shown.beeps = s.feed.beeps;
    shown.screen_back = s.memory() == before;
    return shown;
}

TEST(ErrorBox, ShowsTheMessageUntilAnswered)
{
    struct Case {
        const char* name;
        messages::MessageId message;
        std::string insert;
        std::vector<std::uint16_t> answer;
        int left, right;
        std::vector<std::string> rows;
    };
    // The inner width is the message plus a space on each side: 30 + 2 = 32 and 16 + 2 = 18. With
    // the two borders that makes 34 and 20 cells, centred on 80 columns as 24 to 57 and 31 to 50.
    // The line characters take several bytes each, so repeat builds them, while std::string can
    // count out the plain spaces.
    const std::string wide = repeat("═", 32);
    const std::string narrow = repeat("═", 18);
    const std::vector<Case> cases {
        {"a message, left with Esc", msg::kBadFileName, "", {kEsc}, 24, 57,
         {"╔" + wide + "╗", "║ That is not a valid file name. ║", "║" + std::string(15, ' ') + "_" + std::string(16, ' ') + "║",
          "╚" + wide + "╝"}},
        {"the insert in its place, left with Enter", kDiskFull, "A:", {kEnter}, 31, 50,
         {"╔" + narrow + "╗", "║ Disk A: is full. ║", "║" + std::string(9, ' ') + "_" + std::string(8, ' ') + "║",
          "╚" + narrow + "╝"}},
        {"a character typed, then Enter", kDiskFull, "B:", {ch('y'), kEnter}, 31, 50,
         {"╔" + narrow + "╗", "║ Disk B: is full. ║", "║" + std::string(9, ' ') + "_" + std::string(8, ' ') + "║",
          "╚" + narrow + "╝"}},
        {"a message that does not exist still gets its box", {1, 999}, "", {kEsc}, 39, 43,
         {"╔═══╗", "║   ║", "║ _ ║", "╚═══╝"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = error_box(c.message, c.insert, c.answer, c.left, c.right);
        EXPECT_EQ(shown.picture.text, c.rows);
        EXPECT_EQ(shown.beeps, 1);
        EXPECT_TRUE(shown.screen_back);
    }
}

TEST(ErrorBox, TwoCallsShowTwoBoxesEachWithItsBeep)
{
    ListScreen s;
    ListScreen::Picture first, second;
    std::vector<int> beeps;
    // Each step notes the beep count while its own box is waiting. A total read at the end would
    // also be 2 if one box beeped twice and the other not at all.
    s.feed.steps.push_back({0, [&] { beeps.push_back(s.feed.beeps); }});
    s.picture(first, 10, 10, 31, 50);
    s.keys({kEnter});
    s.feed.steps.push_back({0, [&] { beeps.push_back(s.feed.beeps); }});
    s.picture(second, 10, 10, 24, 57);
    s.keys({kEsc});
    installer::ErrorBox(kDiskFull, "C:");
    installer::ErrorBox(msg::kBadFileName);
    EXPECT_EQ(first.text[0], "║ Disk C: is full. ║");
    EXPECT_EQ(second.text[0], "║ That is not a valid file name. ║");
    EXPECT_EQ(beeps, (std::vector<int> {1, 2}));
    // Nothing left over means that each box took exactly its own key, the first Enter and the
    // second Esc.
    EXPECT_TRUE(s.pc.keyboard().empty());
}

} // namespace
