// The layout of the built disk set: each diskette fits, every name is a
// DOS 8.3 name, the tag files mark disks 1 to 3 with the last one last,
// the message file and the unpack programs are on every diskette, and the
// installation list and the item list read as the installation run reads
// them.
#include "disk_fixture.h"

#include <gtest/gtest.h>

#include <regex>

using disk_test::disk;
using disk_test::dos_lines;
using disk_test::name;
using testing_support::file_exists;
using testing_support::read_file;

namespace fs = std::filesystem;

namespace {

// A file named by message `number` (which begins ":\" or "\") on diskette n.
std::string on_disk(int n, const std::string& dos_name)
{
    std::string rest = dos_name.substr(dos_name.find('\\') + 1);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return disk(n) + "/" + rest;
}

} // namespace

TEST(DiskSet, EveryDisketteFitsAndHoldsOnlyUpperCaseDosNames)
{
    const std::regex dos_name(R"([A-Z0-9$%'_@{}~`!#()&^-]{1,8}(\.[A-Z0-9$%'_@{}~`!#()&^-]{1,3})?)");
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(disk(n));
        std::uintmax_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(disk(n))) {
            std::string leaf = e.path().filename().string();
            EXPECT_TRUE(std::regex_match(leaf, dos_name)) << leaf;
            used += e.is_directory() ? 512 : (e.file_size() + 511) / 512 * 512;
        }
        // A sanitizer build's programs are too large for a diskette.
        if (DISK_SET_FIT_CHECK) {
            EXPECT_LE(used, 1457664u);
        }
    }
}

TEST(DiskSet, TagFilesMarkEachDiskAndTheLastOneEndsTheSet)
{
    auto tag = [](int n, int ending) { return on_disk(n, name(158) + std::to_string(n) + name(ending)); };
    EXPECT_TRUE(file_exists(tag(1, 159)));
    EXPECT_TRUE(file_exists(tag(2, 159)));
    EXPECT_FALSE(file_exists(tag(3, 159)));
    EXPECT_TRUE(file_exists(tag(3, 160)));
    EXPECT_FALSE(file_exists(tag(1, 160)));
    EXPECT_FALSE(file_exists(tag(2, 160)));
    // The setup file marks disk 1: the run asks for disk 1 again when it is
    // missing from the drive.
    EXPECT_TRUE(file_exists(on_disk(1, name(150))));
    EXPECT_FALSE(file_exists(on_disk(2, name(150))));
    EXPECT_FALSE(file_exists(on_disk(3, name(150))));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read_file(disk(n) + "/K7SVCMSG.ENC"), read_file(MESSAGE_FILE));
        EXPECT_TRUE(file_exists(disk(n) + "/" + name(356) + ".EXE"));
        EXPECT_TRUE(file_exists(disk(n) + "/" + name(242) + ".EXE"));
        EXPECT_TRUE(file_exists(on_disk(n, name(136))));
    }
}

TEST(DiskSet, TheInstallationListHasItsColourLineAndEntriesOfEveryType)
{
    auto lines = dos_lines(on_disk(1, name(136)));
    ASSERT_GE(lines.size(), 3u);
    const std::regex colours(R"(.*M\((\d+),(\d+),(\d+),(\d+),(\d+)\).*C\((\d+),(\d+),(\d+),(\d+),(\d+)\).*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, colours)) << lines[1];
    for (std::size_t i = 1; i < m.size(); ++i)
        EXPECT_LE(std::stoi(m[i]), 15) << lines[1];

    std::string types;
    bool placeholder = false;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto& entry = lines[i];
        ASSERT_GE(entry.size(), 4u) << entry;
        EXPECT_EQ(entry.substr(1, 2), ":\\") << entry;
        types += static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
        placeholder = placeholder || entry.find(name(70)) != std::string::npos;
    }
    EXPECT_NE(types.find('B'), std::string::npos);
    EXPECT_NE(types.find('U'), std::string::npos);
    EXPECT_NE(types.find_first_not_of("BU"), std::string::npos);
    EXPECT_TRUE(placeholder);
    EXPECT_LE(lines.size() - 2, 50u);
}

TEST(DiskSet, TheItemSpansTwoDiskettesAndNoEntryArchiveIsMistakenForIt)
{
    auto items = dos_lines(on_disk(1, name(142)));
    ASSERT_FALSE(items.empty());
    EXPECT_LE(items.size(), 10u);
    auto entries = dos_lines(on_disk(1, name(136)));
    for (const auto& item : items) {
        SCOPED_TRACE(item);
        std::string item_name = item.substr(item.find_last_of(":\\/]") + 1);
        int disks_with_piece = 0;
        for (int n = 1; n <= 3; ++n)
            disks_with_piece += file_exists(on_disk(n, name(143) + item_name + name(144)));
        EXPECT_EQ(disks_with_piece, 2);
        // An entry of the same name would have its archive searched under
        // the item's piece.
        for (std::size_t i = 2; i < entries.size(); ++i)
            EXPECT_NE(entries[i].substr(1) + name(127), name(143) + item_name + name(144));
    }
    // Every line of the move list names an archive of a data directory.
    for (const auto& line : dos_lines(on_disk(1, name(139))))
        EXPECT_EQ(line.substr(line.size() - name(127).size()), name(127)) << line;
}
