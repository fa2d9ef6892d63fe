// The settings table: the variables read are those the documentation
// lists, each reaches its own part of the configuration, and a bad value
// is reported under its variable's name.
#include "pc/machine/settings.h"

#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace {

// A settings reader over a map instead of the process environment; C: on a
// temporary folder unless the map gives a drive map.
struct Environment {
    // Lives as long as the reader, so the C: folder that read() puts into the drive map exists
    // while the settings are checked.
    testing_support::TempDir c;
    std::map<std::string, std::string> vars;
    pc::Config read()
    {
        // The default goes into vars itself and stays there for later calls. A drive map given by
        // a test, even a bad one, is left as it is.
        if (!vars.count("INSTALLER_DRIVES"))
            vars["INSTALLER_DRIVES"] = "C=" + c.str();
        return pc::read_settings("test", [this](const char* name) -> const char* {
            auto it = vars.find(name);
            // A null pointer stands for a variable that is not set, as with getenv. Otherwise the
            // pointer leads into the map's own string, so the entry must not change while it is in
            // use.
            return it == vars.end() ? nullptr : it->second.c_str();
        });
    }
};

} // namespace

TEST(Settings, TheDocumentedTableListsEveryVariableInOrder)
{
    std::istringstream doc(testing_support::read_file(std::string(DOCS_DIR) + "/virtual-pc.md"));
    std::vector<std::string> documented;
    // Takes only table rows whose first cell is a name in backquotes; group 1 is the name without
    // them. Headings and running text do not match.
    std::regex row(R"(^\| `(INSTALLER_[A-Z_]+)` \|)");
    std::smatch m;
    for (std::string line; std::getline(doc, line);) {
        if (std::regex_search(line, m, row))
            documented.push_back(m[1]);
    }
    // Comparing the vectors checks the order too, and a name missing, added or listed twice on
    // either side fails.
    EXPECT_EQ(documented, pc::setting_names());
}

TEST(Settings, EachVariableSetsItsOwnPart)
{
    Environment env;
    env.vars = {
        {"INSTALLER_START", "C:\\SETUP\\GO.EXE"},  {"INSTALLER_TIME_LIMIT", "7"},
        {"INSTALLER_ESC_DELAY", "250"},            {"INSTALLER_SIM_DOS", "3.30"},
        {"INSTALLER_SIM_VIDEO", "mono"},           {"INSTALLER_SIM_MULTITASKER", "desqview:2.26"},
        {"INSTALLER_SIM_MOUSE", "3"},              {"INSTALLER_SIM_EMS", "4.0,64,32"},
        {"INSTALLER_SIM_SPEED", "4"},              {"INSTALLER_SIM_COUNTRY", "1,.,:,24"},
        {"INSTALLER_SIM_FREE", "C=3c"},            {"INSTALLER_SIM_READONLY", "a,d"},
    };
    pc::Config c = env.read();
    EXPECT_EQ(c.start, "C:\\SETUP\\GO.EXE");
    EXPECT_EQ(c.time_limit_s, 7);
    EXPECT_EQ(c.esc_delay_ms, 250);
    EXPECT_EQ(c.dos_major, 3);
    EXPECT_EQ(c.dos_minor, 30);
    EXPECT_EQ(c.display, pc::Display::mono);
    EXPECT_EQ(c.multitasker, pc::MultitaskerKind::desqview);
    // The major number is in the high byte and the minor in the low one: 2.26 gives 0x02 and 26 =
    // 0x1A.
    EXPECT_EQ(c.multitasker_version, 0x021A);
    EXPECT_EQ(c.mouse_buttons, 3);
    // The last of the three fields in "4.0,64,32".
    EXPECT_EQ(c.ems.free_pages, 32);
    EXPECT_EQ(c.speed, 4.0);
    EXPECT_TRUE(c.country.clock_24h);
    // "3c" comes out as 1536, which is 3 times 512.
    EXPECT_EQ(c.free_space.at('C'), 1536u);
    // The letters were given in lower case and are kept in upper case.
    EXPECT_EQ(c.read_only, (std::set<char>{'A', 'D'}));
}

TEST(Settings, ABadValueNamesItsVariable)
{
    // Some values are malformed, such as "soon"; others are well formed but refused, such as a
    // time limit or speed of 0, or a list with too few fields, such as "1,2".
    const std::pair<const char*, const char*> cases[] = {
        {"INSTALLER_START", "PROGRAM.EXE"},   {"INSTALLER_TIME_LIMIT", "0"},
        {"INSTALLER_ESC_DELAY", "soon"},      {"INSTALLER_SIM_DOS", "x"},
        {"INSTALLER_SIM_VIDEO", "hercules"},  {"INSTALLER_SIM_MULTITASKER", "windows"},
        {"INSTALLER_SIM_MOUSE", "1"},         {"INSTALLER_SIM_EMS", "4.0"},
        {"INSTALLER_SIM_CLOCK", "tomorrow"},  {"INSTALLER_SIM_SPEED", "0"},
        {"INSTALLER_SIM_COUNTRY", "1,2"},     {"INSTALLER_SIM_FREE", "C=lots"},
        {"INSTALLER_SIM_READONLY", "1"},      {"INSTALLER_DRIVES", "C=/no/such/folder"},
    };
    for (const auto& [name, value] : cases) {
        // A new environment for each case, so that a bad value from an earlier round cannot be the
        // one reported.
        Environment env;
        env.vars[name] = value;
        try {
            env.read();
            ADD_FAILURE() << name << "=" << value << " was taken";
        } catch (const pc::SettingsError& e) {
            // With start position 0, rfind can match only at the beginning, so the message must
            // open with the variable's name; a name further on gives npos and fails.
            EXPECT_EQ(std::string(e.what()).rfind(name, 0), 0u) << e.what();
        }
    }
}
