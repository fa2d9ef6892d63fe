// DOS file and directory services against fixture folders: case-blind
// lookup, 8.3 names, error codes, sharing modes, searches with attributes,
// current directories, free space and the register interface.
#include "pc_fixture.h"

#include "pc/machine/regs.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using pc::Error;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;
namespace om = pc::open_mode;

namespace {

// Gathers the rest of a file from the handle's position. A failed read ends the loop just as end
// of file does, so callers check the handle first.
std::string read_all(pc::Dos& dos, std::uint16_t h)
{
    std::string out;
    // Seven bytes make a longer text take several reads: 10 bytes would arrive as 7, then 3, then
    // 0, which ends the loop.
    std::uint8_t buf[7];
    for (;;) {
        auto n = dos.read(h, buf);
        if (!n.ok() || n.value == 0)
            return out;
        out.append(reinterpret_cast<char*>(buf), n.value);
    }
}

// Runs one whole search and keeps the order in which DOS returns the names, which the callers
// compare too. An error ends it like the end of the matches, so a missing directory and an empty
// result look the same here.
std::vector<std::string> names(pc::Dos& dos, const std::string& spec, std::uint8_t attributes)
{
    std::vector<std::string> out;
    pc::FindState state;
    // The same state object goes from find_first to each find_next, since it carries the position
    // of the search.
    for (auto f = dos.find_first(spec, attributes, state); f.ok(); f = dos.find_next(state))
        out.push_back(f.value.name);
    return out;
}

} // namespace

TEST(DosFiles, LookupIsCaseBlindNewNamesAreUpperCaseAndCutToEightThree)
{
    pc_test::Machine m;
    write_file(m.c() + "/readme.txt", "hello");
    // The base name has 16 characters, more than the eight DOS can show, so the listing below must
    // leave this file out.
    write_file(m.c() + "/a-very-long-name.txt", "hidden from DOS");
    auto h = m.dos().open("c:\\ReadMe.TXT", om::kRead);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(read_all(m.dos(), h.value), "hello");
    m.dos().close(h.value);

    // Both parts are too long: "longfilename" is cut to its first eight characters and "text" to
    // three, giving LONGFILE.TEX.
    auto created = m.dos().create("C:\\longfilename.text");
    ASSERT_TRUE(created.ok());
    m.dos().write(created.value, "x");
    m.dos().close(created.value);
    EXPECT_TRUE(file_exists(m.c() + "/LONGFILE.TEX"));
    // README.TXT is listed in capitals although its host name is in small letters; the file with
    // the long name is absent.
    EXPECT_EQ(names(m.dos(), "C:\\*.*", 0), (std::vector<std::string>{"LONGFILE.TEX", "README.TXT"}));

    ASSERT_EQ(m.dos().make_dir("c:\\newdir"), Error::none);
    EXPECT_TRUE(std::filesystem::is_directory(m.c() + "/NEWDIR"));
    EXPECT_EQ(m.dos().change_dir("C:\\NewDir"), Error::none);
    // Drive 0 means the current drive. The answer has neither drive letter nor leading backslash.
    EXPECT_EQ(m.dos().current_dir(0).value, "NEWDIR");
}

// Each case provokes one error and checks it twice: in the result of the call and as the last
// error DOS remembers.
TEST(DosFiles, ErrorCodesAreThoseOfDosAndASuccessClearsTheLastOne)
{
    pc_test::Machine m;
    std::filesystem::create_directories(m.c() + "/SUB/DEEP");
    std::filesystem::create_directories(m.c() + "/FULL");
    write_file(m.c() + "/SUB/FILE.TXT", "x");
    write_file(m.c() + "/FULL/FILE.TXT", "x");
    write_file(m.c() + "/RO.TXT", "x");
    ::chmod((m.c() + "/RO.TXT").c_str(), 0444);
    pc::Dos& dos = m.dos();
    // Makes C:\SUB\DEEP current, which the case that removes the current directory depends on. The
    // other paths name their drive, so they don't depend on it.
    ASSERT_EQ(dos.change_dir("C:\\SUB\\DEEP"), Error::none);

    struct Case {
        const char* what;
        // The calls are stored, not made, while the table is built, so that the loop can clear the
        // last error right before each one.
        std::function<Error()> call;
        Error expected;
    } cases[] = {
        {"open a missing file", [&] { return dos.open("C:\\NONE.TXT", om::kRead).error; }, Error::file_not_found},
        {"open in a missing directory", [&] { return dos.open("C:\\NODIR\\X.TXT", om::kRead).error; }, Error::path_not_found},
        {"open on an unmapped drive", [&] { return dos.open("Q:\\X.TXT", om::kRead).error; }, Error::path_not_found},
        {"open a directory", [&] { return dos.open("C:\\SUB", om::kRead).error; }, Error::access_denied},
        {"open with a bad access code", [&] { return dos.open("C:\\SUB\\FILE.TXT", 0x07).error; }, Error::invalid_access},
        {"open a read-only file to write", [&] { return dos.open("C:\\RO.TXT", om::kWrite).error; }, Error::access_denied},
        {"a name DOS refuses", [&] { return dos.open("C:\\A+B.TXT", om::kRead).error; }, Error::path_not_found},
        {"a name with two dots", [&] { return dos.create("C:\\A.B.C").error; }, Error::path_not_found},
        {"read an invalid handle", [&] { std::uint8_t b[1]; return dos.read(17, b).error; }, Error::invalid_handle},
        {"create over a read-only file", [&] { return dos.create("C:\\RO.TXT").error; }, Error::access_denied},
        {"create a new file that exists", [&] { return dos.create_new("C:\\SUB\\FILE.TXT").error; }, Error::file_exists},
        {"delete a read-only file", [&] { return dos.remove("C:\\RO.TXT"); }, Error::access_denied},
        {"delete a missing file", [&] { return dos.remove("C:\\NONE.TXT"); }, Error::file_not_found},
        {"make a directory that exists", [&] { return dos.make_dir("C:\\SUB"); }, Error::access_denied},
        {"remove a directory with files", [&] { return dos.remove_dir("C:\\SUB\\..\\FULL"); }, Error::access_denied},
        {"remove the current directory", [&] { return dos.remove_dir("C:\\SUB\\DEEP"); }, Error::current_directory},
        {"change to a file", [&] { return dos.change_dir("C:\\RO.TXT"); }, Error::path_not_found},
        {"rename across drives", [&] { return dos.rename("C:\\RO.TXT", "D:\\RO.TXT"); }, Error::not_same_device},
        {"free space of an unmapped drive", [&] { return dos.free_space(17).error; }, Error::invalid_drive},
        {"seek before the start", [&] {
             // The file was just opened, so the position is 0 and moving by -5 would end at -5.
             // The successful open comes first, and the error checked is that of the seek.
             auto h = dos.open("C:\\SUB\\FILE.TXT", om::kRead);
             return dos.seek(h.value, -5, pc::Seek::current).error; // the handle stays open
         }, Error::seek_error},
    };
    for (const auto& c : cases) {
        // Without this a code left by the previous case could pass for the one expected now, as
        // several neighbours expect the same error.
        dos.clear_last_error();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(dos.last_error(), c.expected) << c.what;
    }
    // A success leaves no earlier error behind, for the typed services and
    // for function 59h alike; a call that cannot fail leaves it alone.
    auto ok = dos.open("C:\\SUB\\FILE.TXT", om::kRead);
    EXPECT_TRUE(ok.ok());
    // The loop ended with seek_error as the last error, so none here shows that the open cleared
    // it.
    EXPECT_EQ(dos.last_error(), Error::none);
    // Leaves a known error behind for the register calls that follow.
    EXPECT_EQ(dos.remove("C:\\NOSUCH.TXT"), Error::file_not_found);
    pc::Regs r;
    r.ax = 0x2A00; // get date
    m.pc->intr(0x21, r);
    // Function 59h returns the last error in AX. The date call in between must not have changed
    // it.
    r.ax = 0x5900;
    m.pc->intr(0x21, r);
    EXPECT_EQ(r.ax, pc::code(Error::file_not_found));
    r.ax = 0x4700; // current directory of C:
    // DL counts drives from 1 here, so 3 is C:. DS:SI points to the buffer that receives the path.
    r.dx = 3;
    r.ds = 0x3000;
    r.si = 0;
    m.pc->intr(0x21, r);
    EXPECT_FALSE(r.carry);
    r.ax = 0x5900;
    m.pc->intr(0x21, r);
    // The successful function 47h has cleared file_not_found, so 59h now reports 0.
    EXPECT_EQ(r.ax, 0);
}

// Opens one file twice in differing modes. The second open must respect what the first denies, and
// its own denial must not conflict with the access the first already has.
TEST(DosFiles, SharingModesFollowTheDosTable)
{
    pc_test::Machine m;
    write_file(m.c() + "/SHARED.DAT", "data");
    struct Case {
        // Each mode joins an access (read, write or both) with a sharing mode. For example,
        // deny-write first lets a second reader in but not a writer, and a second open with
        // deny-write fails while the first one writes.
        std::uint8_t first, second;
        bool allowed;
    } cases[] = {
        {om::kRead | om::kCompatibility, om::kReadWrite | om::kCompatibility, true},
        {om::kRead | om::kCompatibility, om::kRead | om::kDenyNone, false},
        {om::kRead | om::kDenyNone, om::kReadWrite | om::kDenyNone, true},
        {om::kRead | om::kDenyWrite, om::kRead | om::kDenyNone, true},
        {om::kRead | om::kDenyWrite, om::kWrite | om::kDenyNone, false},
        {om::kWrite | om::kDenyNone, om::kRead | om::kDenyWrite, false},
        {om::kRead | om::kDenyRead, om::kWrite | om::kDenyNone, true},
        {om::kRead | om::kDenyRead, om::kRead | om::kDenyNone, false},
        {om::kRead | om::kDenyAll, om::kRead | om::kDenyNone, false},
        {om::kRead | om::kDenyNone, om::kRead | om::kDenyAll, false},
    };
    for (const auto& c : cases) {
        auto a = m.dos().open("C:\\SHARED.DAT", c.first);
        ASSERT_TRUE(a.ok());
        // The name is in small letters on purpose: both spellings must count as the same file, or
        // no conflict would be found.
        auto b = m.dos().open("c:\\shared.dat", c.second);
        EXPECT_EQ(b.ok(), c.allowed) << std::hex << int(c.first) << " then " << int(c.second);
        if (!c.allowed)
            EXPECT_EQ(b.error, Error::sharing_violation);
        else
            m.dos().close(b.value);
        // Creating over the file (compatibility mode) is refused unless
        // the file is open in compatibility mode as well.
        if (c.first & 0x70) {
            // The mask 0x70 picks the sharing bits of the mode, which are zero for compatibility
            // mode. The first handle must still be open at this point.
            EXPECT_EQ(m.dos().create("C:\\SHARED.DAT").error, Error::sharing_violation);
        }
        // Every case must start with the file closed, otherwise a leftover handle would decide the
        // next one.
        m.dos().close(a.value);
    }
    EXPECT_EQ(m.dos().remove("C:\\SHARED.DAT"), Error::none);
}

TEST(DosFiles, ReadWriteSeekAndTruncate)
{
    pc_test::Machine m;
    pc::Dos& dos = m.dos();
    auto h = dos.create("D:\\OUT.BIN").value;
    dos.write(h, "0123456789");
    // A seek returns the new position counted from the start of the file, whichever origin was
    // used.
    EXPECT_EQ(dos.seek(h, 4, pc::Seek::start).value, 4u);
    dos.write(h, std::string_view{}); // a write of 0 bytes cuts the file here
    // The end is now at 4, which proves the cut: only "0123" is left of the ten bytes.
    EXPECT_EQ(dos.seek(h, 0, pc::Seek::end).value, 4u);
    EXPECT_EQ(dos.seek(h, 2, pc::Seek::end).value, 6u); // past the end is allowed
    // Written at position 6 in a file of 4 bytes, so bytes 4 and 5 become a gap that reads as
    // zeros.
    dos.write(h, "Z");
    dos.close(h);
    // The length is given because the text holds zero bytes, at which a plain literal would end: 4
    // digits, 2 zeros and the Z make 7.
    EXPECT_EQ(read_file(m.d() + "/OUT.BIN"), std::string("0123\0\0Z", 7));

    auto r = dos.open("D:\\OUT.BIN", om::kRead).value;
    EXPECT_EQ(dos.write(r, "no").error, Error::access_denied);
    EXPECT_EQ(dos.close(r), Error::none);
    // The first close gave the handle up, so its number is no longer valid.
    EXPECT_EQ(dos.close(r), Error::invalid_handle);
}

TEST(DosFiles, FindFirstAndNextSelectByPatternAndAttributes)
{
    pc_test::Machine m;
    pc::Dos& dos = m.dos();
    std::filesystem::create_directories(m.c() + "/DIR/SUBDIR");
    for (const char* f : {"/DIR/B.TXT", "/DIR/A.TXT", "/DIR/NOEXT", "/DIR/C.DOC", "/DIR/HIDDEN.TXT"})
        write_file(m.c() + f, "12345");
    // Host files carry no hidden mark in their names here, so the attribute is set through DOS
    // itself.
    ASSERT_EQ(dos.set_attributes("C:\\DIR\\HIDDEN.TXT", pc::attr::kHidden), Error::none);

    EXPECT_EQ(names(dos, "C:\\DIR\\*.TXT", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    // The attribute adds hidden files to the ordinary ones; it does not restrict the search to
    // them.
    EXPECT_EQ(names(dos, "C:\\DIR\\*.TXT", pc::attr::kHidden), (std::vector<std::string>{"A.TXT", "B.TXT", "HIDDEN.TXT"}));
    // A pattern without a dot asks for an empty extension, so only NOEXT fits. SUBDIR has none
    // either, but directories need their attribute.
    EXPECT_EQ(names(dos, "C:\\DIR\\*", 0), (std::vector<std::string>{"NOEXT"}));
    // One question mark allows a base name of one character, which rules out NOEXT and SUBDIR.
    EXPECT_EQ(names(dos, "C:\\DIR\\?.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT", "C.DOC"}));
    // The directory attribute brings in SUBDIR and the two dot entries beside the files.
    // HIDDEN.TXT stays out, as its own attribute was not asked for.
    EXPECT_EQ(names(dos, "C:\\DIR\\*.*", pc::attr::kDirectory),
              (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "C.DOC", "NOEXT", "SUBDIR"}));
    // The root has no "." and "..".
    EXPECT_EQ(names(dos, "C:\\*.*", pc::attr::kDirectory), (std::vector<std::string>{"DIR"}));
    // The volume attribute yields no label, and it does not bring in the directory DIR, the only
    // entry of the root.
    EXPECT_TRUE(names(dos, "C:\\*.*", pc::attr::kVolume).empty());

    pc::FindState state;
    // A full name is a pattern with a single match, so the next call on this state must report the
    // end.
    auto first = dos.find_first("c:\\dir\\a.txt", 0, state);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value.size, 5u);
    EXPECT_EQ(first.value.attributes, pc::attr::kArchive);
    EXPECT_EQ(dos.find_next(state).error, Error::no_more_files);
    // A directory that exists but has no match gives no_more_files, while a missing directory
    // gives path_not_found.
    EXPECT_EQ(dos.find_first("C:\\DIR\\*.XYZ", 0, state).error, Error::no_more_files);
    EXPECT_EQ(dos.find_first("C:\\NODIR\\*.*", 0, state).error, Error::path_not_found);
}

TEST(DosFiles, EachDriveKeepsItsCurrentDirectory)
{
    pc_test::Machine m;
    pc::Dos& dos = m.dos();
    std::filesystem::create_directories(m.c() + "/K7/DATA");
    std::filesystem::create_directories(m.d() + "/WORK");
    write_file(m.d() + "/WORK/NOTE.TXT", "d");
    EXPECT_EQ(dos.change_dir("C:\\K7"), Error::none);
    EXPECT_EQ(dos.change_dir("DATA"), Error::none);     // relative to C:\K7
    // A path with a drive letter changes the directory of that drive without selecting the drive.
    EXPECT_EQ(dos.change_dir("D:WORK"), Error::none);   // D:'s own, C: stays current
    EXPECT_EQ(dos.current_dir(0).value, "K7\\DATA");
    // Here drives count from 1 with 0 for the current one, so 4 is D:. The select_drive call below
    // counts from 0, where D: is 3.
    EXPECT_EQ(dos.current_dir(4).value, "WORK");
    // Without a backslash after the colon the name starts at D:'s own directory, so this finds
    // D:\WORK\NOTE.TXT.
    EXPECT_TRUE(dos.open("D:NOTE.TXT", om::kRead).ok());
    // No drive is named, so this moves C: up from K7\DATA to K7 and leaves D: alone.
    EXPECT_EQ(dos.change_dir(".."), Error::none);
    EXPECT_EQ(dos.current_path(), "C:\\K7");
    EXPECT_EQ(dos.select_drive(3), 5); // D:, five drives as DOS reports at least
    EXPECT_EQ(dos.current_drive(), 3);
    dos.select_drive(16); // Q: does not exist; D: stays current
    EXPECT_EQ(dos.current_drive(), 3);
}

TEST(DosFiles, FreeSpaceComesFromTheHostOrTheSettingAndFitsSixteenBits)
{
    pc::Config config;
    // Must be set before the machine is built, since the configuration is handed to its
    // constructor.
    config.free_space['D'] = 820000;
    pc_test::Machine m(config);
    auto c = m.dos().free_space(3);
    ASSERT_TRUE(c.ok());
    // C: has no setting, so its figures depend on the host and only their plausible range can be
    // checked.
    EXPECT_GT(c.value.free_bytes(), 0u);
    EXPECT_LE(c.value.free_clusters, c.value.total_clusters);
    auto d = m.dos().free_space(4);
    ASSERT_TRUE(d.ok());
    // 820000 / 512 is 1601.56; the 1601 whole sectors make 819712 bytes.
    EXPECT_EQ(d.value.free_bytes(), 819712u); // whole 512-byte sectors
    // A diskette holds 1.44 MB less what its folder takes.
    write_file(m.disk(1) + "/BIG.ARC", std::string(1000, 'x'));
    auto a = m.dos().free_space(1);
    ASSERT_TRUE(a.ok());
    // The file of 1000 bytes takes two sectors of 512, so 1024 bytes are gone from the 2847 * 512
    // of an empty diskette.
    EXPECT_EQ(a.value.free_bytes(), 2847u * 512 - 1024);
    EXPECT_EQ(a.value.total_clusters, 2847);
}

// Drives INT 21h as a program would: the function in AH, addresses in DS with an offset, results
// in AX and the carry flag.
TEST(DosFiles, TheRegisterInterfaceUsesMemoryAndTheCarryFlag)
{
    pc_test::Machine m;
    pc::Pc& pc = *m.pc;
    pc::Memory& mem = pc.memory();
    write_file(m.c() + "/DATA.TXT", "ABCDEF");
    mem.write_asciiz(pc::FarPtr{0x2000, 0}, "c:\\data.txt");

    pc::Regs r;
    // Function 3Dh opens the name at DS:DX; AL = 0 asks for reading.
    r.ax = 0x3D00;
    r.ds = 0x2000;
    r.dx = 0;
    pc.intr(0x21, r);
    ASSERT_FALSE(r.carry);
    std::uint16_t h = r.ax;
    // The handle is saved first, because this clears every register so that nothing left from one
    // call can help the next.
    r = {};
    // Function 3Fh reads CX bytes from handle BX into DS:DX, here four of the six in the file.
    r.ax = 0x3F00;
    r.bx = h;
    r.cx = 4;
    r.ds = 0x2000;
    r.dx = 0x100;
    pc.intr(0x21, r);
    EXPECT_EQ(r.ax, 4);
    EXPECT_EQ(mem.read_string(pc::FarPtr{0x2000, 0x100}, 4), "ABCD");

    // Find first fills the DTA; a failing call sets carry and AX.
    r = {};
    // Function 1Ah sets the DTA to 2000:0200. The 43 bytes a search fills end well below the
    // pattern stored at 0x300.
    r.ax = 0x1A00;
    r.ds = 0x2000;
    r.dx = 0x200;
    pc.intr(0x21, r);
    mem.write_asciiz(pc::FarPtr{0x2000, 0x300}, "C:\\*.TXT");
    r = {};
    r.ax = 0x4E00;
    r.ds = 0x2000;
    r.dx = 0x300;
    pc.intr(0x21, r);
    ASSERT_FALSE(r.carry);
    // In the DTA the name begins at offset 1Eh and the size, a doubleword, at 1Ah.
    EXPECT_EQ(mem.read_asciiz(pc::FarPtr{0x2000, 0x200 + 0x1E}), "DATA.TXT");
    EXPECT_EQ(mem.dword(pc::FarPtr{0x2000, 0x200 + 0x1A}), 6u);
    r = {};
    // Find next gets no name or handle in the registers; it goes on with the search begun above.
    // DATA.TXT was the only match, so it fails.
    r.ax = 0x4F00;
    pc.intr(0x21, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, pc::code(Error::no_more_files));
    r = {};
    r.ax = 0x5900;
    pc.intr(0x21, r);
    // Function 59h repeats the code of the failed call, so the register and the last error agree.
    EXPECT_EQ(r.ax, pc::code(Error::no_more_files));
}
