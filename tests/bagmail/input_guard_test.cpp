// The first pass over a message file: what it lets through, and the bounds
// that keep GMime's parse of a hostile file in bounded memory.
#include <gtest/gtest.h>

#include <string>

#include <gmime/gmime.h>

#include "test_support.h"
#include "tools/bagmail/input_guard.h"

namespace {

using bagmail::check_input_bounds;
using bagmail::InputBounds;

class InputGuard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_mime_init(); }

    std::string check(const std::string& text, bool mbox = false)
    {
        testing_support::write_file(dir / "in", text);
        InputBounds small;
        small.header_line = 100;
        small.header_block = 300;
        small.free_text = 200;
        small.parts = 3;
        small.depth = 2;
        return check_input_bounds(dir / "in", mbox, small);
    }

    testing_support::TempDir dir;
};

TEST_F(InputGuard, WellFormedMessagesPass)
{
    const std::string body(5000, 'b');
    EXPECT_EQ(check("Subject: hi\n\n" + body + "\n"), "");
    // Long lines in content are no header lines, nor are part headers once
    // their blank line has passed.
    EXPECT_EQ(check("Content-Type: multipart/mixed; boundary=\"x\"\n\n--x\nContent-Type: text/plain\n\n" + body +
                    "\n--x--\n"),
              "");
    EXPECT_EQ(check("From a\nSubject: one\n\n" + body + "\n\nFrom b\nSubject: two\n\nok\n", true), "");
}

TEST_F(InputGuard, RefusesWhatWouldBeHeldInMemory)
{
    const std::string multi = "Content-Type: multipart/mixed;\n boundary=\"x\"\n\n";
    struct Case {
        std::string text;
        std::string why;
    };
    const Case cases[] = {
        {"Subject: " + std::string(200, 'x') + "\n\n", "a header line of more than 0 KiB"},
        {"A: 1\n B: 2\n C: 3\n" + std::string(8, ' ') + "\n", ""},
        {multi + std::string(250, 'p') + "\n--x\n\nq\n--x--\n", "more than 0 KiB of text around the parts of a multipart"},
        {multi + "--x\n\n--x\n\n--x\n\n--x\n\n--x--\n", "more than 3 parts in one message"},
        {multi + "--x\nContent-Type: multipart/mixed; boundary=y\n\n--y\nContent-Type: multipart/mixed; boundary=z\n\n",
         "multiparts nested more than 2 deep"},
        {multi + "--x\nContent-Type: message/rfc822\n\nSubject: " + std::string(150, 'i') + "\n\n", "a header line of more than 0 KiB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.text), c.why) << c.text.substr(0, 60);
    // Many short header lines make a block past its bound.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "X-N: " + std::to_string(i) + "\n";
    EXPECT_EQ(check(many + "\n"), "headers of more than 0 KiB");
    // In an mbox, each message's headers are counted afresh.
    const std::string some = many.substr(0, many.find("X-N: 20"));
    EXPECT_EQ(check("From a\n" + some + "\nbody\nFrom b\n" + some + "\n", true), "");
}

TEST_F(InputGuard, CountsTheHeaderLinesThatANulCuts)
{
    using namespace std::string_literals;
    testing_support::write_file(dir / "in", "Subject: a\0b\0c\nX: d\n e\0\n\nbody \0 here\n"s);
    std::size_t nul_lines = 99;
    EXPECT_EQ(check_input_bounds(dir / "in", false, {}, &nul_lines), "");
    EXPECT_EQ(nul_lines, 2u);
}

} // namespace
