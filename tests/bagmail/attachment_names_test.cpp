// 8.3 names for hostile attachment names, and free names in a folder.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tools/bagmail/attachment_names.h"

namespace {

using bagmail::dos_name_for;
using bagmail::is_dos_name;
using bagmail::NameBook;

// The flag derived stays false when only letter case changed, as from report.pdf to REPORT.PDF.
// The second argument is the fallback for a name that leaves nothing usable, such as "..".
TEST(AttachmentNames, EveryNameBecomesAnEightThreeNameInTheFolder)
{
    struct Case {
        std::string host;
        std::string dos;
        bool derived;
    };
    // Only what follows the last slash, backslash or colon counts, so "a/b:c" gives C. Earlier
    // dots drop out before the stem is cut to eight: "archive.tar.gz" has the stem "archivetar",
    // which becomes ARCHIVET. A device name gets an underscore after its stem, since DOS would
    // open the device even with an extension.
    const Case cases[] = {
        {"REPORT.PDF", "REPORT.PDF", false},
        {"report.pdf", "REPORT.PDF", false},
        {"Quarterly report.pdf", "QUARTERL.PDF", true},
        {"../../etc/passwd", "PASSWD", true},
        {"C:\\WINDOWS\\win.ini", "WIN.INI", true},
        {"a/b:c", "C", true},
        {"..", "FILE.BIN", true},
        {"", "FILE.BIN", true},
        {".profile", "PROFILE", true},
        {"x\ny\rz\x1a.txt", "X_Y_Z_.TXT", true},
        {"archive.tar.gz", "ARCHIVET.GZ", true},
        {"nul", "NUL_", true},
        {"Com1.txt", "COM1_.TXT", true},
        {"long.extension", "LONG.EXT", true},
        {"\u00dcbung.doc", "UBUNG.DOC", true},
        {"\u4e2d\u6587.txt", "__.TXT", true},
        {"plus+sign.txt", "PLUS_SIG.TXT", true},
    };
    for (const Case& c : cases) {
        const bagmail::DosName name = dos_name_for(c.host, "FILE.BIN");
        EXPECT_EQ(name.name, c.dos) << c.host;
        EXPECT_EQ(name.derived, c.derived) << c.host;
        EXPECT_TRUE(is_dos_name(name.name)) << c.host;
    }
}

TEST(AttachmentNames, WhatIsAnEightThreeName)
{
    for (const char* good : {"A", "BODY.TXT", "12345678.123", "~$&.!", "M\x9aLLER.TXT"})
        EXPECT_TRUE(is_dos_name(good)) << good;
    // Each entry breaks a rule: an empty stem or extension, a second dot, a part over eight or
    // three characters, lower case, a forbidden character or a device name.
    for (const char* bad : {"", ".TXT", "BODY.", "A.B.C", "123456789.TXT", "A.1234", "body.txt", "A B", "CON",
                            "X/Y", "..", "A*B"})
        EXPECT_FALSE(is_dos_name(bad)) << bad;
}

TEST(AttachmentNames, NamesFromABagStandAsTheyAreWhenTheyAreSafe)
{
    for (const char* good : {"body.txt", "Data.Bin", "NINETEEN-CHARS.TXT", "M\x9aLLER.TXT", "a~1"})
        EXPECT_TRUE(bagmail::is_carried_name(good)) << good;
    // This check is wider than the 8.3 one, as lower case and longer stems pass, but separators,
    // blanks and a name of 20 characters are still refused.
    for (const char* bad : {"", ".", "..", "a b", "tab\tname", "a*b", "x:y", "x\\y", "x/y", "x]", "twenty-characters.xx",
                            "mailbag-tmp.1.abcdef"})
        EXPECT_FALSE(bagmail::is_carried_name(bad)) << bad;
}

TEST(AttachmentNames, TakenNamesGetNumberedForms)
{
    testing_support::TempDir dir;
    testing_support::write_file(dir / "body.txt", "");
    testing_support::write_file(dir / "A-VERY-LONG-NAME-THAT-IS-NO-8.3-ONE", "");
    NameBook book(dir.str() + "/");
    // The file on disk is body.txt, so names are compared without regard to case.
    EXPECT_TRUE(book.taken("BODY.TXT"));
    EXPECT_EQ(book.free_form("BODY.TXT"), "BODY~1.TXT");
    EXPECT_EQ(book.free_form("MENU.BIN"), "MENU.BIN");
    book.take("BODY~1.TXT");
    EXPECT_EQ(book.free_form("BODY.TXT"), "BODY~2.TXT");
    book.take("LONGNAME");
    for (int i = 1; i <= 9; ++i)
        book.take("LONGNA~" + std::to_string(i));
    // With the forms 1 to 9 taken, the number needs two digits, so the stem gives up one more
    // letter and the name stays at eight characters.
    EXPECT_EQ(book.free_form("LONGNAME"), "LONGN~10");
}

} // namespace
