// Tests of the installation's questions: each main path, every way back by
// Esc, the refused drives and names, the diskette data drive, the probe of
// the directory name, the colour line, and the guard of the help.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installer/dialogue/colour_line.h"
#include "installer/dialogue/dialogue.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/input/get_key.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "messages/message_file.h"
#include "messages/source_reader.h"
#include "pc/bios/console.h"
#include "pc/machine/errors.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

using namespace test_installer::key;

// What a test changes about the machine before it starts; DialogueMachine turns it into the
// fixture's settings and the start-up state. The named makers each set one field, so a route in
// the table can give its setup in one expression, and {} means drive A: as the source with nothing
// restricted.
struct DialogueSetup {
    std::map<char, std::uint64_t> free_space; // bytes before rounding to 512-byte clusters
    std::set<char> read_only;
    char source = 'A';
    std::string separate_edition; // when set, the edition that a separate data drive needs

    static DialogueSetup free_on_c(std::uint64_t bytes)
    {
        DialogueSetup s;
        s.free_space['C'] = bytes;
        return s;
    }
    static DialogueSetup protected_drive(char drive)
    {
        DialogueSetup s;
        s.read_only.insert(drive);
        return s;
    }
    static DialogueSetup other_edition()
    {
        DialogueSetup s;
        s.separate_edition = "SEPARATE";
        return s;
    }
    static DialogueSetup started_from(char drive)
    {
        DialogueSetup s;
        s.source = drive;
        return s;
    }
};

// The machine of the questions: the program's own message file on diskette
// drive A: with the installation list and the setup file, an empty
// diskette drive B:, hard drives C: and D:, and keys typed one at a time.
// The state is as start-up leaves it before the first question.
struct DialogueMachine : test_installer::ProgramFixture {
    // The base is built first, with the drives, messages and key feed that machine() describes;
    // that function is static because no object exists yet. The body then does the work of
    // start-up: files on A:, screen values, driver values and the texts in the install state.
    explicit DialogueMachine(const DialogueSetup& setup = {}) : ProgramFixture(machine(setup))
    {
        put('A', "K7SVCMSG.ENC", read('C', "K7SVCMSG.ENC"));
        put('A', "K7SETUP.DAT", "setup\r\n");
        put('A', "INSTALL.LST", "list\r\nM(0,7,7,0,0) C(1,14,3,0,8)\r\n");
        // CheckConfig does not run here, so its results are set by hand: the screen settings, and
        // in the driver the default colours 0007h and 0700h and the colour buffer's segment B800h,
        // the values that a start without a configuration sends.
        screen().VideoType = installer::VideoKind::cga;
        screen().VideoSegment = 0xB800;
        screen().ExplodeBoxes = 0;
        driver->keep(0xF5, 0x0007);
        driver->keep(0xF6, 0x0700);
        driver->keep(0xFC, 0xB800);
        installer::GetKey(installer::KeyCall::initialise);

        installer::InstallState& state = installer::install_state();
        state.source_drive = setup.source;
        state.texts.setup_file = installer::GetMessage(msg::kSetupFile);
        state.texts.acknowledge = installer::GetMessage(msg::kAcknowledge);
        state.texts.title = installer::GetMessage(msg::kTitle);
    }
    static Setup machine(const DialogueSetup& setup)
    {
        Setup made;
        made.drives = true;
        made.key_feed = true;
        made.message_file = message_file(setup);
        // Captures the setup by value, so the stored function does not depend on how long the
        // caller's object lives.
        made.machine = [setup](pc::Config& config) {
            config.free_space = setup.free_space;
            config.read_only = setup.read_only;
            config.start = std::string(1, setup.source) + ":\\INSTALL.EXE";
        };
        return made;
    }
    // The program's message file, or one made from its sources with the
    // edition a separate data drive needs changed.
    static std::string message_file(const DialogueSetup& setup)
    {
        // An empty edition leaves the message file unchanged, so those tests run on the program's
        // own texts.
        if (setup.separate_edition.empty())
            return testing_support::read_file(MESSAGE_FILE);
        std::vector<messages::SourceMessage> all;
        for (const char* name : {"english.msg", "disk_names.msg"}) {
            const std::string path = std::string(MESSAGES_DIR) + "/" + name;
            for (messages::SourceMessage& m : messages::read_source(testing_support::read_file(path), path))
                all.push_back(std::move(m));
        }
        // Message 353 of module 2 holds that edition; the other messages keep their text, so the
        // checks queued by shows() still match.
        for (messages::SourceMessage& m : all)
            if (m.id.module == 2 && m.id.number == 353)
                m.text = setup.separate_edition;
        return messages::build_message_file(std::move(all));
    }

    // Keys and texts, in the order the program is to take them.
    DialogueMachine& keys(std::initializer_list<std::uint16_t> codes)
    {
        // Hides the base's function in order to return this type, so that answer() and shows() can
        // be chained onto it; type() does the same.
        ProgramFixture::keys(codes);
        return *this;
    }
    DialogueMachine& type(const std::string& text)
    {
        ProgramFixture::type(text);
        return *this;
    }
    // A typed answer and Enter.
    DialogueMachine& answer(const std::string& text)
    {
        type(text);
        return keys({test_installer::key::kEnter});
    }

    // When the program next waits for a key, `text` is to stand on the
    // screen; the texts that did not go into `missing`.
    DialogueMachine& shows(const std::string& text)
    {
        // Code 0 stands for no key: the step runs its check when the program asks for a key, and a
        // later step supplies the key. So shows() goes before the key that takes the text away.
        // The step keeps a pointer to this machine, which must stay where it is until the steps
        // are used.
        feed.steps.push_back(test_installer::KeyFeed::Step {0, [this, text] {
                                                                // Collected instead of asserted, since this runs
                                                                // inside the program's wait for a key; the test
                                                                // reports it afterwards.
                                                                if (!on_screen(text))
                                                                    missing.push_back(text);
                                                            }});
        return *this;
    }
    bool on_screen(const std::string& text) const
    {
        const pc::Console& console = pc.console();
        // Console positions count from 1. Each row is searched by itself, so a text that wraps
        // onto a second row is not found; a text given to shows() has to fit one row.
        for (int row = 1; row <= 25; ++row) {
            std::string line;
            for (int column = 1; column <= 80; ++column)
                line.push_back(static_cast<char>(console.char_at(row, column)));
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> missing;

    // Runs `step`; what ended the program, if anything did.
    std::optional<pc::ProgramExit> run(const std::function<void()>& step) { return test_installer::ended_by(step); }
    // Steps left over show that a question was skipped or took fewer keys than the test gave.
    bool keys_used_up() const { return feed.steps.empty(); }
};

constexpr installer::InstallationType kOneDrive = installer::InstallationType::one_drive;
constexpr installer::InstallationType kSeparateData = installer::InstallationType::separate_data_drive;

// With one drive the data drive is expected to equal the program drive, not to stay 0.
struct Answers {
    installer::InstallationType type;
    char program = 0, data = 0;
    std::string directory;
};

// The function in keys fills the feed before the questions start, so a route has to foresee each
// notice and each repeated question.
struct Route {
    const char* name;
    DialogueSetup setup;
    std::function<void(DialogueMachine&)> keys;
    Answers expected;
};

// The kind of installation: Enter for the first, Down Enter for the second.
void one_drive(DialogueMachine& m) { m.keys({kEnter}); }
void two_drives(DialogueMachine& m) { m.keys({kDown, kEnter}); }
// The notice that only needs acknowledging.
void ok(DialogueMachine& m) { m.keys({kEnter}); }

// Parts of messages, short enough to stand in one row, as on_screen() needs.
const char* const kEditionText = "not meant for a separate data drive";
const char* const kTooLittle = "too little free space";

// Runs AskQuestions once for each row with its keys queued in advance. An answer too many or too
// few shifts the later ones, so the final state, the empty feed and the shown texts together pin
// down the path taken.
TEST(Dialogue, EachRouteEndsWithTheAnswersItWasGiven)
{
    // Free space figures are whole 512-byte clusters: 1602 clusters are
    // 820,224 bytes, just over 820,000, and 1601 clusters 819,712, just under.
    const DialogueSetup enough = DialogueSetup::free_on_c(1602 * 512);
    const DialogueSetup too_little = DialogueSetup::free_on_c(1601 * 512);
    const std::vector<Route> routes {
        {"one drive", {}, [](DialogueMachine& m) { one_drive(m); m.answer("c").answer("mail"); },
         {kOneDrive, 'C', 'C', "MAIL"}},
        {"a separate data drive, with its notice", {},
         [](DialogueMachine& m) { two_drives(m); m.answer("c").answer("d"); ok(m); m.answer("mail"); },
         {kSeparateData, 'C', 'D', "MAIL"}},
        {"the data drive equal to the program drive shows no notice", {},
         [](DialogueMachine& m) { two_drives(m); m.answer("c").answer("c").answer("mail"); },
         {kSeparateData, 'C', 'C', "MAIL"}},
        {"Esc at the program drive goes back to the kind", {},
         [](DialogueMachine& m) { one_drive(m); m.keys({kEsc}); two_drives(m); m.answer("c").answer("c").answer("m"); },
         {kSeparateData, 'C', 'C', "M"}},
        {"a typed X at the program drive counts as Esc", {},
         [](DialogueMachine& m) { one_drive(m); m.answer("x"); two_drives(m); m.answer("c").answer("c").answer("m"); },
         {kSeparateData, 'C', 'C', "M"}},
        {"Esc at the data drive goes back to the kind", {},
         [](DialogueMachine& m) { two_drives(m); m.answer("c").keys({kEsc}); one_drive(m); m.answer("d").answer("m"); },
         {kOneDrive, 'D', 'D', "M"}},
        {"Esc at the directory goes back to the program drive when no data drive was asked", {},
         [](DialogueMachine& m) { one_drive(m); m.answer("c").keys({kEsc}); m.answer("d").answer("m"); },
         {kOneDrive, 'D', 'D', "M"}},
        {"Esc at the directory goes back to the data drive when it was asked", {},
         [](DialogueMachine& m) {
             // D as the data drive brings the notice, hence ok; Esc at the directory then asks for
             // the data drive again. C equals the program drive, so no notice comes and m answers
             // the directory.
             two_drives(m);
             m.answer("c").answer("d");
             ok(m);
             m.keys({kEsc}).answer("c").answer("m");
         },
         {kSeparateData, 'C', 'C', "M"}},
        {"A, B, a digit and a blank answer at the program drive ask again", {},
         [](DialogueMachine& m) { one_drive(m); m.answer("a").answer("b").answer("1").answer("").answer("c").answer("m"); },
         {kOneDrive, 'C', 'C', "M"}},
        {"exactly enough free space on the program drive", enough,
         [](DialogueMachine& m) { one_drive(m); m.answer("c").answer("m"); }, {kOneDrive, 'C', 'C', "M"}},
        {"too little free space refuses the program drive", too_little,
         [](DialogueMachine& m) { one_drive(m); m.answer("c").shows(kTooLittle); ok(m); m.answer("d").answer("m"); },
         {kOneDrive, 'D', 'D', "M"}},
        {"a write-protected program drive is refused", DialogueSetup::protected_drive('C'),
         [](DialogueMachine& m) { one_drive(m); m.answer("c"); ok(m); m.answer("d").answer("m"); },
         {kOneDrive, 'D', 'D', "M"}},
        {"a program drive that does not exist is refused", {},
         [](DialogueMachine& m) { one_drive(m); m.answer("q"); ok(m); m.answer("c").answer("m"); },
         {kOneDrive, 'C', 'C', "M"}},
        {"a data drive that does not exist asks the data drive again", {},
         [](DialogueMachine& m) { two_drives(m); m.answer("c").answer("q").shows("no such drive"); ok(m); m.answer("d"); ok(m); m.answer("m"); },
         {kSeparateData, 'C', 'D', "M"}},
        {"data drive B from source A: yes keeps it", {},
         [](DialogueMachine& m) { two_drives(m); m.answer("c").answer("b").keys({kEnter}); ok(m); m.answer("m"); },
         {kSeparateData, 'C', 'B', "M"}},
        {"data drive B from source A: no explains and asks again, Esc asks again", {},
         [](DialogueMachine& m) {
             // B from source A asks for confirmation. Down and Enter say no, the explanation is
             // acknowledged and the data drive is asked again. The second B is left by Esc, which
             // asks again without an explanation, so d follows directly.
             two_drives(m);
             m.answer("c").answer("b").shows("Keep the data on the diskette").keys({kDown, kEnter});
             m.shows("choose another drive");
             ok(m);
             m.answer("b").keys({kEsc}).answer("d");
             ok(m);
             m.answer("m");
         },
         {kSeparateData, 'C', 'D', "M"}},
        {"data drive B from source C needs no confirmation", DialogueSetup::started_from('C'),
         [](DialogueMachine& m) { two_drives(m); m.answer("c").answer("b"); ok(m); m.answer("m"); },
         {kSeparateData, 'C', 'B', "M"}},
        {"an edition for one drive asks nothing with one drive", DialogueSetup::other_edition(),
         [](DialogueMachine& m) { one_drive(m); m.shows("receive the programs").answer("c").answer("m"); },
         {kOneDrive, 'C', 'C', "M"}},
        {"an edition for one drive: yes installs a separate data drive anyway", DialogueSetup::other_edition(),
         [](DialogueMachine& m) { two_drives(m); m.shows(kEditionText).keys({kEnter}).answer("c").answer("c").answer("m"); },
         {kSeparateData, 'C', 'C', "M"}},
        {"an edition for one drive: Esc goes back to the kind", DialogueSetup::other_edition(),
         [](DialogueMachine& m) { two_drives(m); m.shows(kEditionText).keys({kEsc}); one_drive(m); m.answer("c").answer("m"); },
         {kOneDrive, 'C', 'C', "M"}},
        {"refused directory names ask again", {},
         [](DialogueMachine& m) {
             one_drive(m);
             m.answer("c");
             // A dot, a blank, a wildcard and a colon each bring the notice, which takes one Enter
             // before the name is asked again.
             for (const char* bad : {"a.b", "a b", "a*", "a:"}) {
                 m.answer(bad).shows("cannot be used for a directory");
                 ok(m);
             }
             // A blank name asks again without a notice, so no ok stands between the two answers.
             // Ten letters are accepted, cut to eight and put in capitals: ABCDEFGH.
             m.answer("").answer("abcdefghij");
         },
         {kOneDrive, 'C', 'C', "ABCDEFGH"}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        DialogueMachine m(route.setup);
        route.keys(m);
        const auto ended = m.run(installer::AskQuestions);
        // The text after << is evaluated only when the check fails, so ended is not read while it
        // is empty; the same holds for missing.front() below.
        ASSERT_FALSE(ended) << ended->message;
        const installer::InstallState& state = installer::install_state();
        EXPECT_EQ(state.installation_type, route.expected.type);
        EXPECT_EQ(state.program_drive, route.expected.program);
        EXPECT_EQ(state.data_drive, route.expected.data);
        EXPECT_EQ(state.directory, route.expected.directory);
        EXPECT_TRUE(m.keys_used_up());
        EXPECT_TRUE(m.missing.empty()) << m.missing.front() << " was not shown";
        // Going back by Esc inside the questions must not count as abandoning them.
        EXPECT_FALSE(state.abort_flag);
    }
}

TEST(Dialogue, EscAtTheKindOrNoToTheEditionAbandonsWithCode1)
{
    struct Case {
        const char* name;
        DialogueSetup setup;
        std::vector<std::uint16_t> keys;
    };
    // The second case chooses the separate data drive with the first Down and Enter, then answers
    // the question about the edition with no.
    for (const Case& c : {Case {"Esc at the kind", {}, {kEsc}},
                          Case {"no to the edition", DialogueSetup::other_edition(), {kDown, kEnter, kDown, kEnter}}}) {
        SCOPED_TRACE(c.name);
        DialogueMachine m(c.setup);
        // One at a time, since keys() takes an initializer list, which cannot be made from a
        // vector.
        for (std::uint16_t k : c.keys)
            m.keys({k});
        const auto ended = m.run(installer::AskQuestions);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->kind, pc::ProgramExit::Kind::terminate) << ended->message;
        EXPECT_EQ(ended->code, 1);
        EXPECT_TRUE(installer::install_state().abort_flag);
    }
}

TEST(Dialogue, TheDirectoryNameIsTriedAsADirectoryOfTheDrive)
{
    // D: is protected so that NEWDIR, a name that works on C:, can fail there because of the drive
    // alone.
    DialogueMachine m(DialogueSetup::protected_drive('D'));
    // A fresh drive: the directory does not exist, and is not left behind.
    EXPECT_TRUE(installer::DirectoryNameUsable('C', "NEWDIR"));
    EXPECT_FALSE(std::filesystem::exists(m.c / "NEWDIR"));
    // One that exists already can be installed into.
    std::filesystem::create_directory(m.c / "OLD");
    // The try must neither leave anything in a directory that was there before nor remove it.
    EXPECT_TRUE(installer::DirectoryNameUsable('C', "OLD"));
    EXPECT_TRUE(std::filesystem::is_empty(m.c / "OLD"));
    // A file of that name, or a drive that cannot be written, refuses it.
    m.put("TAKEN", "x");
    EXPECT_FALSE(installer::DirectoryNameUsable('C', "TAKEN"));
    EXPECT_FALSE(installer::DirectoryNameUsable('D', "NEWDIR"));
    EXPECT_FALSE(installer::DirectoryNameUsable('C', std::string("A\x14")));
}

TEST(Dialogue, TheHelpDoesNotOpenOverItself)
{
    DialogueMachine m;
    // F1 inside the help's own box would open it again without the guard;
    // with it, one Esc leaves the help and the second key is never asked for.
    m.keys({kF1, kEsc});
    ASSERT_FALSE(m.run([] { installer::ShowHelp(""); }));
    EXPECT_TRUE(m.keys_used_up());
    // A blank in the middle of the screen shows that the help box is gone again.
    EXPECT_EQ(m.pc.console().char_at(12, 40), ' ');
}

TEST(ColourLine, SpecsAreReadByTheirLetterAndBracket)
{
    struct Case {
        const char* line;
        char letter;
        // No value means that the line has no usable spec for the letter, which the caller can
        // tell apart from a spec of zeros.
        std::optional<installer::ColourSpec> spec;
    };
    using Spec = installer::ColourSpec;
    // A spec is the letter, blanks if there are some, and five numbers from 0 to 15 in closed
    // brackets. Four or six numbers, a missing bracket, 16 and -1 give no value. From 1X,14.6,,0,8
    // come 1, 15, 0, 0 and 8.
    const std::vector<Case> cases {
        {"M(0,7,7,0,0) C(1,14,3,0,8)", 'M', Spec {0, 7, 7, 0, 0}},
        {"M(0,7,7,0,0) C(1,14,3,0,8)", 'C', Spec {1, 14, 3, 0, 8}},
        {"M (0, 7 ,7,0,0) C( 1,14,3,0,8 )", 'C', Spec {1, 14, 3, 0, 8}},
        // The letter inside a word does not start a spec.
        {"COLOURS: M(0,7,7,0,0) C(1,14,3,0,8)", 'C', Spec {1, 14, 3, 0, 8}},
        // Reading stops where the number ends; a fraction is rounded; no digits give 0.
        {"C(1X,14.6,,0,8)", 'C', Spec {1, 15, 0, 0, 8}},
        {"M(0,7,7,0,0)", 'C', std::nullopt},
        {"C(1,14,3,0)", 'C', std::nullopt},
        {"C(1,14,3,0,8,9)", 'C', std::nullopt},
        {"C(1,14,3,0,8", 'C', std::nullopt},
        {"C(1,16,3,0,8)", 'C', std::nullopt},
        {"C(1,-1,3,0,8)", 'C', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(installer::ParseColourSpec(c.line, c.letter), c.spec);
    }
    // One hexadecimal digit for each number, in order: 14 gives E and 15 gives F. The 1E3F8 in a
    // DRIVE.CFG record has the same form.
    EXPECT_EQ(installer::ColourDigits({1, 14, 3, 0, 15}), "1E30F");
}

TEST(Prompts, ANoticeBoxIsCentredWithHalvesToTheEvenColumn)
{
    DialogueMachine m;
    // 21 characters leave 59 columns: 29.5 goes to 30; 23 leave 57: 28.5 goes to 28.
    for (const auto& [text, left] : std::vector<std::pair<std::string, int>> {{std::string(21, 'a'), 30},
                                                                              {std::string(23, 'b'), 28}}) {
        // The -1 asks for a centred column. The text begins one row below the 5 given and one
        // column right of left, and the blank at left shows that it does not start too early: left
        // is 30 for 21 characters and 28 for 23.
        const int box = installer::NoticeBox(5, -1, text);
        EXPECT_EQ(m.pc.console().char_at(6, left + 1), static_cast<std::uint8_t>(text[0]));
        EXPECT_EQ(m.pc.console().char_at(6, left), ' ');
        installer::CloseBox(box);
    }
}

} // namespace
