// The message source reader: module lines, message lines with their names,
// continuation lines and the escapes of quoted texts.
#include "messages/source_reader.h"

#include <cctype>
#include <charconv>
#include <cstddef>

namespace messages {

namespace {

// Turns message source text into SourceMessage entries, one line at a time. read_source cuts the
// text into lines and gives each to a LineReader, a cursor that only moves forward while its
// methods pick off words, numbers, names and quoted pieces. The first non-blank character decides
// whether a line is a comment, a continuation, a module line or a message. read_source carries the
// current module and the right to continue a message from line to line. An error throws
// CompileError with the source name and line, so no partial list is returned.
class LineReader {
public:
    LineReader(std::string_view line, std::string where) : line_(line), where_(std::move(where)) {}

    [[noreturn]] void fail(const std::string& what) const { throw CompileError(where_ + ": " + what); }

    void skip_blanks()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }
    bool at_end() const { return pos_ >= line_.size(); }
    // Reads line_[pos_] without a check, so at_end() must have been tested first.
    char peek() const { return line_[pos_]; }

    // The word up to the next blank.
    std::string_view word()
    {
        std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t')
            ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // The whole word must be used up by from_chars: "12x", an empty word and a value too big for
    // an int all fail. The range is left to the caller.
    int number(std::string_view what)
    {
        std::string_view w = word();
        int value = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (w.empty() || ec != std::errc {} || end != w.data() + w.size())
            fail("expected " + std::string(what) + ", found \"" + std::string(w) + "\"");
        return value;
    }

    // The name before the quoted text, when there is one: lower-case words
    // of letters and digits joined by single "_", the first starting with a
    // letter.
    std::string name()
    {
        skip_blanks();
        // At the end of the line the name also counts as left out; quoted_pieces() then reports
        // the missing text.
        if (at_end() || peek() == '"')
            return {};
        const std::string_view w = word();
        const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        bool fits = !w.empty() && lower(w.front());
        // True at the start and right after a "_", where another "_" is refused: "help__text"
        // fails at the second one. "help_" ends the loop with it still true and fails below.
        bool starts_word = true;
        for (char c : w) {
            fits = fits && (c == '_' ? !starts_word : lower(c) || digit(c));
            starts_word = c == '_';
        }
        if (!fits || starts_word)
            fail("a message name is lower-case words of letters and digits joined by \"_\", found \"" +
                 std::string(w) + "\"");
        return std::string(w);
    }

    // One or more quoted pieces up to the end of the line (or a comment),
    // joined.
    std::string quoted_pieces()
    {
        std::string text;
        skip_blanks();
        if (at_end() || peek() != '"')
            fail("expected a quoted text");
        // quoted() stops just behind the closing quote, and nothing is put between pieces: "ab"
        // "cd" gives abcd. A "#" starts a comment only out here; inside the quotes it is plain
        // text.
        while (!at_end() && peek() == '"') {
            text += quoted();
            skip_blanks();
        }
        if (!at_end() && peek() != '#')
            fail("unexpected text after the quoted text");
        return text;
    }

private:
    // Must be called with pos_ on the opening quote, which is stepped over without a test.
    std::string quoted()
    {
        std::string text;
        ++pos_;   // the opening quote
        while (true) {
            if (at_end())
                fail("the quoted text has no closing quote");
            // Unsigned, so that the error below reports a byte above 127 as 128 to 255 and not as
            // a negative number where char is signed.
            const auto c = static_cast<unsigned char>(line_[pos_++]);
            if (c == '"')
                return text;
            if (c == '\\') {
                text += escape();
                continue;
            }
            if (c < 32 || c > 126)
                fail("a byte of code " + std::to_string(c) + " must be written as an escape (\\xHH)");
            text += static_cast<char>(c);
        }
    }

    // The backslash has already been taken, so pos_ is on the character that selects the escape.
    char escape()
    {
        if (at_end())
            fail("the quoted text ends inside an escape");
        const char c = line_[pos_++];
        switch (c) {
        case '"': return '"';
        case '\\': return '\\';
        case 't': return '\t';
        case 'r': return '\r';
        case 'n': return '\n';
        case 'x': {
            unsigned value = 0;
            // Near the end of the line substr gives fewer than two characters, hence the size
            // test. For \x4 just before a closing quote it gives 4 and the quote; parsing stops
            // after one character and the test of end refuses it.
            auto digits = line_.substr(pos_, 2);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
            if (digits.size() != 2 || ec != std::errc {} || end != digits.data() + 2)
                fail("\\x must be followed by two hex digits");
            pos_ += 2;
            return static_cast<char>(value);
        }
        default:
            fail(std::string("unknown escape \\") + c);
        }
    }

    // Only a view: the text given to read_source must outlive the reader.
    std::string_view line_;
    std::string where_;
    std::size_t pos_ = 0;
};

} // namespace

// Messages come back in source order. A module and number given twice are not looked for here;
// both entries are kept.
std::vector<SourceMessage> read_source(std::string_view text, const std::string& name)
{
    std::vector<SourceMessage> result;
    // 0 means that no module line has been read yet, which the check before a message relies on.
    int module = 0;
    bool can_continue = false;   // the line before was a message or its continuation
    int line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Drops the CR of a CR LF line end, which would otherwise count as text after the last
        // quote.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        LineReader in(line, name + ":" + std::to_string(line_number));
        const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        in.skip_blanks();
        if (in.at_end() || in.peek() == '#') {
            // A blank or comment line closes the message, so a quoted line after it is refused
            // even when indented.
            can_continue = false;
            continue;
        }
        if (in.peek() == '"') {
            if (!indented || !can_continue)
                in.fail("a continuation line must be indented and follow a message");
            // can_continue is true only once a message has been pushed, so result has a last entry
            // here. can_continue stays true and further lines may follow.
            result.back().text += in.quoted_pieces();
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(in.peek())) == 0) {
            if (in.word() != "module")
                in.fail("expected \"module\", a message number or a quoted continuation");
            in.skip_blanks();
            module = in.number("a module number");
            in.skip_blanks();
            if (!in.at_end() && in.peek() != '#')
                in.fail("unexpected text after the module number");
            if (module < kFirstModule || module > kLastModule)
                in.fail("the module must be 1 or 2");
            can_continue = false;
            continue;
        }
        const int number = in.number("a message number");
        if (module == 0)
            in.fail("a message before the first \"module\" line");
        if (number < 1 || number > kMaxWord)
            in.fail("the message number must be 1 to 32767");
        std::string message_name = in.name();
        std::string message = in.quoted_pieces();
        result.push_back(SourceMessage {{module, number}, std::move(message), name + ":" + std::to_string(line_number),
                                        std::move(message_name)});
        can_continue = true;
    }
    // Checked only after the last line, because a message may start with "" and get its text from
    // continuation lines.
    for (const auto& m : result)
        if (m.text.empty())
            throw CompileError(m.where + ": an empty text cannot be stored (a message of length 0 does not exist)");
    return result;
}

} // namespace messages
