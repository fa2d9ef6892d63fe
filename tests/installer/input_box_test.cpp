// Input boxes: the box and its field as the screen shows them, where the
// layout puts them, the dialogue's ends, and the keys it hands on while the
// user types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/input/ask_line.h"
#include "installer/input/input_box.h"
#include "installer/screen/boxes.h"
#include "program_fixture.h"

namespace {

using installer::InputBox;
using Rows = std::vector<std::string>;
using namespace test_installer::typed;
namespace scan = test_installer::scan;
using test_installer::EditScreen;

// Rows count from 1 and both ends are included: 9 to 12 copies the indexes 8 to 11. `bottom` needs
// no subtraction because an end iterator points one past the last row.
Rows rows_of(const EditScreen::Shot& shot, int top, int bottom)
{
    return Rows(shot.rows.begin() + (top - 1), shot.rows.begin() + bottom);
}

TEST(InputBox, AsksInACentredBoxAndPutsTheScreenBack)
{
    EditScreen s;
    const Rows before = s.text(1, 25);
    // A shot is taken before the keys of each step are used, so two steps give two shots: the
    // first shows the empty field, the second the field with "ab" typed and Enter still to come.
    const std::string answer = s.run({text("ab"), kEnter}, [] {
        return InputBox("Name?", "(8)u",
                        {.row = installer::kCentredBoxRow, .column = installer::kCentredColumn, .title = "Who"});
    });
    EXPECT_EQ(answer, "AB");
    ASSERT_EQ(s.shots.size(), 2u);
    EXPECT_EQ(rows_of(s.shots[1], 9, 12), (Rows {
        "                                  ╔[Who]═════╗                                  ",
        "                                  ║   Name?  ║                                  ",
        "                                  ║ AB______ ║                                  ",
        "                                  ╚══════════╝                                  ",
    }));
    EXPECT_EQ(s.shots[1].cursor_row, 11);
    // The field begins in column 37, inside the border in 35 and a blank in 36. The two letters
    // fill 37 and 38, which leaves the cursor in 39.
    EXPECT_EQ(s.shots[1].cursor_col, 39);
    EXPECT_EQ(s.shots[1].input_box_active, 1);
    EXPECT_EQ(s.program.common().number(44), 0);
    EXPECT_EQ(s.text(1, 25), before);
}

TEST(InputBox, LayoutPlacesTheFieldUnderThePrompt)
{
    struct Case {
        const char* name;
        int row, col;
        std::string prompt, tmpl;
        int field_row, field_col;
    };
    // Column -1 asks for centring, and the width of the field sets the result: 8 places leave 72
    // columns, 36 on each side, so the field starts in 37. With 3 places the start would be 39.5,
    // which goes to 40. The field is one row below the prompt's row.
    const std::vector<Case> cases = {
        {"a field wider than the prompt, centred", 5, -1, "Name?", "XXXXXXXX", 6, 37},
        {"a prompt wider than the field, centred", 5, -1, "Your name here", "XXXX", 6, 39},
        {"halves go to the even column", 5, -1, "Odd prompt", "XXX", 6, 40},
        {"a field is kept off the screen's left edge", 5, 1, "Q", "XXX", 6, 3},
        {"a wide field at the right edge", 5, 10, "Q", std::string(75, 'X'), 6, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen s;
        const installer::InputBoxPlace place = installer::InputBoxLayout(c.row, c.col, c.prompt, c.tmpl, "", 0);
        EXPECT_EQ(place.field_row, c.field_row);
        EXPECT_EQ(place.field_col, c.field_col);
        // InputBoxLayout leaves its box open, and the caller has to close it by the handle.
        installer::CloseBox(place.handle);
    }
}

// Esc answers "X" whatever was typed, while Enter on an empty field answers an empty string, so a
// caller can tell the two apart.
TEST(InputBox, EscGivesXAndTheAnswerIsTrimmed)
{
    struct Case {
        const char* name;
        std::string value;
        Keys keys;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"esc after typing", "", text("ab") + kEsc, "X"},
        {"enter on an empty field", "", kEnter, ""},
        {"blanks at both ends go", "", text("  a b  ") + kEnter, "a b"},
        {"the value is the starting text", "old", text("er") + kEnter, "older"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen s;
        // The box gets this copy, and the last check shows that editing changed the answer but not
        // the starting text: "old" stays "old" while the answer is "older".
        const std::string value = c.value;
        EXPECT_EQ(s.run({c.keys}, [&] { return InputBox("Q", "(9)X", {.row = 5, .column = 10, .value = value}); }),
                  c.answer);
        EXPECT_EQ(value, c.value);
    }
}

TEST(InputBox, HelpHotKeysAndNotificationsLetEditingGoOn)
{
    // F1 shows the help, which Esc leaves.
    const Keys f1 = extended(scan::kF1) + kEsc, f3 = extended(scan::kF3), alt_x = extended(scan::kAltX);
    for (const Keys& handed : {f1, f3, alt_x}) {
        EditScreen s;
        EXPECT_EQ(s.run({text("ab") + handed + text("c") + kEnter},
                        [] { return InputBox("Q", "(9)X", {.row = 5, .column = 10}); }),
                  "abc");
    }

    // A notification that comes with a key waits until the key is taken.
    EditScreen s;
    s.program.common().put_number(48, 1);
    // The low byte 61h is the letter a. It waits in the keyboard before the run starts, so it
    // comes ahead of the "b" and the answer is "ab"; by then field 48 has been cleared and the
    // message stored.
    s.pc.keyboard().press(0x1E61);
    EXPECT_EQ(s.run({text("b") + kEnter}, [] { return InputBox("Q", "(9)X", {.row = 5, .column = 10}); }), "ab");
    EXPECT_EQ(s.program.common().number(48), 0);
    EXPECT_EQ(s.program.common().text(7), "Text arrived");
}

TEST(InputBox, ABoxOffTheCentreRowShowsTheStatusLine)
{
    EditScreen s;
    s.run({kEnter}, [] { return InputBox("Q", "(9)X", {.row = 5, .column = 10}); });
    EXPECT_EQ(s.shots[0].rows[24],
              "    F1 Help                    Type, then Enter                   Esc Go back   ");
}

TEST(InputBox, HiddenFieldsAndTheBareFieldAtTheCursor)
{
    EditScreen s;
    s.pc.console().locate(8, 20);
    // No prompt: no box, the field one row up and one column right of the cursor.
    const std::string answer = s.run({text("pw"), kEnter}, [] {
        return InputBox("", "(5)X", {.hidden = true, .fill = '.'});
    });
    EXPECT_EQ(answer, "pw");
    // The cursor stood at row 8, column 20, so the field covers columns 21 to 25 of row 7, which
    // is index 6. Two letters were typed but all five places show stars, so the screen doesn't
    // give away the length.
    EXPECT_EQ(s.shots[1].rows[6].substr(19, 7), " ***** ");
    EXPECT_EQ(s.program.common().text(16), "");
}

TEST(AskLine, ACentredBoxWithTheValueToEdit)
{
    EditScreen s;
    // Editing starts behind the given value, so Backspace removes the "b" and leaves "a".
    const std::string answer = s.run({kBackspace, kEnter}, [] { return installer::AskLine("(4)X", "Dir?", "", "ab"); });
    EXPECT_EQ(answer, "a");
    // The first shot precedes Backspace and still shows "ab". The length 12 is in bytes: three for
    // each border character and six for the rest.
    EXPECT_EQ(rows_of(s.shots[0], 10, 11)[1].substr(36, 12), "║ ab__ ║");
}

} // namespace
