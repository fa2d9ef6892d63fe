// The line editor: what each template position takes, the edit keys, the
// view that scrolls at a box border, the cursor shapes, the history and the
// keys it hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/input/edit_field.h"
#include "installer/input/edit_template.h"
#include "program_fixture.h"

namespace {

using installer::EditField;
using namespace test_installer::typed;
namespace scan = test_installer::scan;
using test_installer::EditScreen;

// Entries stand newest first, each ended by \xFF. The empty entry after "one" closes the list, so
// browsing never reaches the "\b" entry behind it. The last test shows the same tail appearing
// when a first answer joins an empty store.
const std::string kHistory = "three\xFFtwo\xFFone\xFF\xFF\b\xFF";

// Runs one field at row 3, column 5 with all keys in a single batch and returns its answer. The
// caller supplies the key that ends the field.
std::string edit(EditScreen& s, const std::string& tmpl, const std::string& value, const Keys& keys,
                 bool hidden = false)
{
    return s.run({keys}, [&] {
        return EditField(installer::ExpandTemplate(tmpl), {.row = 3, .column = 5, .value = value, .hidden = hidden});
    });
}

TEST(EditField, TemplatesDecideWhatEachPositionTakes)
{
    struct Case {
        const char* tmpl;
        std::string typed;
        std::string answer;
    };
    // A refused key leaves the cursor where it is, so a later key can still fill that position:
    // with "1", the 2 is too high and the 1 is then taken. With "X.X" the b is refused at the dot,
    // and the third position is never reached.
    const std::vector<Case> cases = {
        {"(3)9", "1234", "123"},
        {"1", "21", "1"},
        {"(2)5", "96", ""},           // nothing above 5 at the first position
        {"UUU", "a\x81z", "A\x9AZ"},  // national upper case
        {"(4)u", "ab", "AB"},         // the template is upper-cased first
        {"YY", "yJ", "J"},            // Y, N and the local letters only (here J)
        {"X.X", "ab", "a"},           // any other template character takes nothing
        {"(3)X", "a\tb", "ab"},       // control characters are ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        // A fresh screen for each case, because an answer such as "123" joins the history kept in
        // the screen's program state.
        EditScreen s;
        EXPECT_EQ(edit(s, c.tmpl, "", text(c.typed) + kEnter), c.answer);
    }
}

TEST(EditField, EditKeys)
{
    using scan::kHome, scan::kEnd, scan::kLeft, scan::kRight, scan::kIns, scan::kDel, scan::kCtrlLeft, scan::kCtrlRight;
    struct Case {
        const char* name;
        std::string value;
        Keys keys;
        std::string answer;
    };
    // The field has six positions and starts in insert mode, so the first Ins switches to
    // overwriting. Word moves stop after a space or a colon: in "ab cd" the cursor starts at
    // offset 5 and Ctrl-Left takes it to 3, giving "ab Xcd". Underscore is also the fill
    // character, so typed ones at the end cannot be told from unfilled positions and are dropped.
    // Esc answers with a lone "\b", whatever was typed.
    const std::vector<Case> cases = {
        {"the cursor starts after the answer", "abc", text("d"), "abcd"},
        {"backspace", "abc", kBackspace, "ab"},
        {"backspace at the start", "abc", extended(kHome) + kBackspace, "abc"},
        {"home and insert", "abc", extended(kHome) + text("x"), "xabc"},
        {"overwrite", "abc", extended(kIns) + extended(kHome) + text("x"), "xbc"},
        {"delete under the cursor", "abc", extended(kHome) + extended(kDel), "bc"},
        {"left and insert", "abc", extended(kLeft) + extended(kLeft) + text("-"), "a-bc"},
        {"left stops at the start", "ab", extended(kLeft) + extended(kLeft) + extended(kLeft) + text("-"), "-ab"},
        {"right stops after the answer", "ab", extended(kHome) + extended(kRight) + extended(kRight) + extended(kRight) +
                                                   text("z"), "abz"},
        {"end", "abc", extended(kHome) + extended(kEnd) + text("z"), "abcz"},
        {"ctrl-backspace empties", "abc", Keys {0x0E7F} + text("z"), "z"},
        {"ctrl-left to the word start", "ab cd", extended(kCtrlLeft) + text("X"), "ab Xcd"},
        {"ctrl-left twice", "ab:cd", extended(kCtrlLeft) + extended(kCtrlLeft) + text("X"), "Xab:cd"},
        {"ctrl-right past the separator", "ab cd", extended(kHome) + extended(kCtrlRight) + text("X"), "ab Xcd"},
        {"ctrl-right to the end", "ab", extended(kHome) + extended(kCtrlRight) + text("X"), "abX"},
        {"typing past the template", "", text("abcdefg"), "abcdef"},
        {"trailing fill characters go", "", text("ab__"), "ab"},
        {"esc", "abc", text("d") + kEsc, "\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen s;
        EXPECT_EQ(edit(s, "(6)X", c.value, c.keys + kEnter), c.answer);
    }
}

TEST(EditField, AnExtendedKeyItDoesNotKnowEndsWithTheWholeBuffer)
{
    EditScreen s;
    s.program.common().put_number(47, 1);
    // The answer is a zero byte, the scan code of F5 (0x3F), then all four template positions, the
    // two unfilled ones as \x01. The length 6 is needed because the string begins with a zero
    // byte, and the literal is split so that "ab" is not read as part of the hex escape.
    EXPECT_EQ(edit(s, "(4)X", "ab", extended(scan::kF5)), std::string("\0\x3F" "ab\x01\x01", 6));
    EXPECT_EQ(s.program.common().number(47), 0); // the abort flag is reset on entry
    EXPECT_EQ(s.program.common().text(16), "");  // and nothing joins the history
}

TEST(EditField, ScrollsAtABoxBorderAndPutsTheCursorBack)
{
    EditScreen s;
    // The field starts at column 5, so a border at column 11 leaves columns 5 to 10 for ten
    // template positions.
    s.mem().set_byte(s.cell(3, 11), 186); // a border six cells after the field's start
    pc::Console& console = s.pc.console();
    // Parks the cursor away from the field, so that the last two checks can tell whether it was
    // put back.
    console.locate(20, 30);
    // Separate batches, because a shot is taken before each one: shot 0 shows the empty field,
    // shot 3 the view after Home.
    const std::string answer = s.run({text("abcdef"), text("ghij"), extended(scan::kHome), kEnter},
                                     [] { return EditField("XXXXXXXXXX", {.row = 3, .column = 5}); });
    EXPECT_EQ(answer, "abcdefghij");
    ASSERT_EQ(s.shots.size(), 4u);
    // Row 3 from column 5. The count is in bytes: six for the cells and three for the border,
    // which is one character in UTF-8.
    const auto field = [](const EditScreen::Shot& shot) { return shot.rows[2].substr(4, 9); }; // six cells and the border
    EXPECT_EQ(field(s.shots[0]), "______║");
    // After six letters the cursor is at offset 6, one past the visible cells, so the view moves
    // on by one and drops the a.
    EXPECT_EQ(field(s.shots[1]), "bcdef_║");
    EXPECT_EQ(s.shots[1].cursor_col, 10); // on the last visible cell
    // With all ten positions filled the view stops at the last six, and the cursor stands on the
    // border's own cell.
    EXPECT_EQ(field(s.shots[2]), "efghij║");
    EXPECT_EQ(s.shots[2].cursor_col, 11); // right after the last template position
    EXPECT_EQ(field(s.shots[3]), "abcdef║");
    EXPECT_EQ(s.shots[3].cursor_col, 5);
    EXPECT_EQ(console.row(), 20);
    EXPECT_EQ(console.column(), 30);
}

TEST(EditField, StopsBeforeTheScreensLastColumn)
{
    EditScreen s;
    const std::string answer =
        s.run({text("abcdef"), kEnter}, [] { return EditField("XXXXXXXXXX", {.row = 3, .column = 76}); });
    EXPECT_EQ(answer, "abcdef");
    // Columns 76 to 79 show four positions and column 80 stays blank. The cursor at offset 6 has
    // to fit in column 79, so the view begins at offset 3, the d.
    EXPECT_EQ(s.shots[1].rows[2].substr(75), "def_ ");
    EXPECT_EQ(s.shots[1].cursor_col, 79);
}

TEST(EditField, InsertAndOverwriteHaveTheirCursorShapes)
{
    for (const installer::VideoKind video : {installer::VideoKind::cga, installer::VideoKind::mono}) {
        const bool mono = video == installer::VideoKind::mono;
        SCOPED_TRACE(mono ? "MONO" : "CGA");
        EditScreen s;
        s.program.screen().VideoType = video;
        // Ins and Enter are separate batches, so the second shot catches the cursor after the
        // switch to overwriting.
        s.run({extended(scan::kIns), kEnter}, [] { return EditField("XX", {.row = 3, .column = 5}); });
        ASSERT_EQ(s.shots.size(), 2u);
        // Insert mode has the tall cursor, overwriting the low one at the foot of the cell.
        // Monochrome text has taller cells, hence the higher line numbers.
        EXPECT_EQ(s.shots[0].shape_start, mono ? 6 : 3);
        EXPECT_EQ(s.shots[0].shape_end, mono ? 12 : 7);
        EXPECT_EQ(s.shots[1].shape_start, mono ? 11 : 6);
        EXPECT_EQ(s.shots[1].shape_end, mono ? 12 : 7);
    }
}

TEST(EditField, HiddenTypingShowsAsterisksOnce)
{
    EditScreen s;
    const std::string answer =
        s.run({text("secret"), kEnter}, [] { return EditField("XXXXXXXX", {.row = 3, .column = 5, .hidden = true}); });
    EXPECT_EQ(answer, "secret");
    // Eight asterisks for six letters: the mask covers the whole template, so the screen does not
    // give away the length.
    EXPECT_EQ(s.shots[1].rows[2].substr(4, 9), "******** ");
    EXPECT_EQ(s.program.common().text(16), "");
}

TEST(EditField, HistoryBrowsing)
{
    using scan::kUp, scan::kPageUp, scan::kDown, scan::kPageDown;
    struct Case {
        const char* name;
        Keys keys;
        std::string answer;
        bool hidden = false;
    };
    // Each case types "xy" first. That text is kept aside while browsing and lies one step below
    // the newest entry, so from "one" three Downs pass "two" and "three" and bring it back.
    const std::vector<Case> cases = {
        {"up is the newest", extended(kUp), "three"},
        {"up twice", extended(kUp) + extended(kUp), "two"},
        {"page up is the oldest", extended(kPageUp), "one"},
        {"up past the oldest keeps it", extended(kPageUp) + extended(kUp), "one"},
        {"down from the oldest", extended(kPageUp) + extended(kDown), "two"},
        {"down to the newest", extended(kPageUp) + extended(kDown) + extended(kDown), "three"},
        {"down to the typed text", extended(kPageUp) + extended(kDown) + extended(kDown) + extended(kDown), "xy"},
        {"page down returns at once", extended(kUp) + extended(kUp) + extended(kPageDown), "xy"},
        {"down at the typed text does nothing", extended(kDown), "xy"},
        {"a loaded entry is edited further", extended(kUp) + kBackspace, "thre"},
        {"a hidden field does not browse", extended(kUp), "xy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen s;
        s.program.common().put_text(16, kHistory);
        EXPECT_EQ(edit(s, "(8)X", "", text("xy") + c.keys + kEnter, c.hidden), c.answer);
    }
}

TEST(EditField, AnswersJoinTheHistoryNewestFirst)
{
    struct Case {
        const char* name;
        Keys keys;
        bool hidden;
        std::string history;
    };
    // An answer needs at least two characters to be kept, and only Enter on a visible field stores
    // it.
    const std::vector<Case> cases = {
        {"an answer goes in front", text("ab") + kEnter, false, "ab\xFF" "three\xFFtwo\xFFone\xFF\xFF\b\xFF"},
        {"one character is not kept", text("a") + kEnter, false, kHistory},
        {"an empty answer is not kept", kEnter, false, kHistory},
        {"esc keeps nothing", text("ab") + kEsc, false, kHistory},
        {"a hidden answer is not kept", text("ab") + kEnter, true, kHistory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditScreen s;
        s.program.common().put_text(16, kHistory);
        edit(s, "(8)X", "", c.keys, c.hidden);
        EXPECT_EQ(s.program.common().text(16), c.history);
    }

    // With no history yet, the first answer also brings the closing entries with it.
    EditScreen empty;
    edit(empty, "(8)X", "", text("ab") + kEnter);
    EXPECT_EQ(empty.program.common().text(16), "ab\xFF\xFF\b\xFF");
}

} // namespace
