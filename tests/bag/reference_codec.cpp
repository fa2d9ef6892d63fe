// The reference codec: the writer's and the reader's steps done one byte at
// a time, in the order in which the algorithm states them.
#include "reference_codec.h"

#include <algorithm>
#include <cstdint>

namespace reference {

namespace {

// A file read one character at a time, as DOS reads text: CR LF comes as
// LF and Ctrl-Z ends the data for good; bytes come unchanged otherwise.
class Reader {
public:
    // Keeps a reference to the text, so that text must outlive the reader.
    Reader(const std::string& bytes, bool text) : bytes_(bytes), text_(text) {}

    int get()
    {
        // ended_ outlasts the call, so the bytes behind a Ctrl-Z stay unread however often get is
        // called.
        if (ended_ || pos_ >= bytes_.size())
            return -1;
        auto c = static_cast<unsigned char>(bytes_[pos_++]);
        if (!text_)
            return c;
        if (c == 26) {
            ended_ = true;
            return -1;
        }
        if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') {
            ++pos_;
            return '\n';
        }
        return c;
    }

private:
    const std::string& bytes_;
    bool text_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// Translation of a block: stops at the first NUL and at the first byte that
// the table maps to 0, and cuts the block there.
void translate(const bag::XlateTable* table, std::vector<unsigned char>& block)
{
    // Without a table the block stays whole, NUL bytes included.
    if (table == nullptr)
        return;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == 0 || table->map[block[i]] == 0) {
            block.resize(i);
            return;
        }
        block[i] = table->map[block[i]];
    }
}

class Writer {
public:
    explicit Writer(int offset) : offset_(offset) {}

    void group(const unsigned char b[3])
    {
        put(offset_ + (b[0] >> 2));
        put(offset_ + (((b[0] & 3) << 4) | (b[1] >> 4)));
        put(offset_ + (((b[1] & 15) << 2) | (b[2] >> 6)));
        put(offset_ + (b[2] & 63));
        end_group();
    }

    void run(unsigned char x, int n)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        put('{');
        put(kDigits[x / 16]);
        put(kDigits[x % 16]);
        put(n + 28);
        end_group();
    }

    // m is the number of real bytes in the last group, or 0 after a full group or a run, which
    // gives | for 0, } for 1 and ~ for 2. The mark follows the last group on its line, or stands
    // alone if that group has just completed 64 characters.
    void tail(int m)
    {
        put(124 + m);
        text_ += "\r\n";
    }

    std::string text() const { return text_; }

private:
    void put(int c) { text_.push_back(static_cast<char>(c)); }

    void end_group()
    {
        // Both kinds of group have four characters, so 16 of them end a line; 48 bytes without
        // runs fill one.
        line_count_ += 4;
        if (line_count_ == 64) {
            text_ += "\r\n";
            line_count_ = 0;
        }
    }

    int offset_;
    int line_count_ = 0;
    std::string text_;
};

} // namespace

// Reads blocks of up to 96 bytes, adds CRs and translates for type 1, then packs the result into
// groups. m and pending live outside the loop, so a data group may take bytes from two blocks,
// while a run is sought within one block.
std::string encode(const std::string& file, int record_type, int offset,
                   const bag::XlateTable* table)
{
    Reader in(file, record_type == 1);
    Writer out(offset);
    std::int64_t length = static_cast<std::int64_t>(file.size());
    std::int64_t consumed = 0;
    int m = 0;
    unsigned char pending[3] = {0, 0, 0};
    for (;;) {
        const std::int64_t n = std::min<std::int64_t>(96, length - consumed);
        std::vector<unsigned char> block;
        for (std::int64_t i = 0; i < n; ++i) {
            int c = in.get();
            if (c < 0)
                break;
            block.push_back(static_cast<unsigned char>(c));
        }
        if (record_type == 1) {
            std::vector<unsigned char> with_crs;
            for (unsigned char b : block) {
                if (b == '\n') {
                    with_crs.push_back('\r');
                    // The length grows with each CR put in, because consumed counts them too: a,
                    // LF, b, LF is 4 bytes on disk but 6 consumed. Without this a long file with
                    // bare LFs would stop early.
                    ++length;
                }
                with_crs.push_back(b);
            }
            block = with_crs;
            translate(table, block);
        }
        const auto c = static_cast<std::int64_t>(block.size());
        consumed += c;

        std::int64_t p = 0;
        while (p < c) {
            const unsigned char x = block[static_cast<std::size_t>(p)];
            ++m;
            // A run is sought just at the start of a group and needs five equal bytes, so e - p >
            // 3. Four, or equal bytes met in mid-group, are packed as data.
            if (m == 1) {
                std::int64_t e = p;
                while (e + 1 < c && block[static_cast<std::size_t>(e + 1)] == x)
                    ++e;
                if (e - p > 3) {
                    // A run group holds at most 96 bytes; the rest of a longer
                    // run is looked at afresh at the next group start.
                    const std::int64_t run = std::min<std::int64_t>(e - p + 1, 96);
                    out.run(x, static_cast<int>(run));
                    m = 0;
                    p += run;
                    continue;
                }
            }
            pending[m - 1] = x;
            if (m == 3) {
                out.group(pending);
                m = 0;
            }
            ++p;
        }
        // c is 0 when the reader has nothing left, as with CR LF files, whose raised length
        // exceeds what can be read, and also when translation cuts the whole block.
        if (c <= 0 || consumed >= length)
            break;
    }
    if (m == 1 || m == 2) {
        // The zeros fill up the group, and m is left as it is so that the tail can tell the reader
        // to drop them: one byte left over gives two zeros and }.
        for (int k = m; k < 3; ++k)
            pending[k] = 0;
        out.group(pending);
    }
    out.tail(m);
    return out.text();
}

namespace {

// A run of 96 also ends in |, so this test has meaning just where a group could start.
bool is_tail(unsigned char c) { return c >= 124 && c <= 127; }

struct Chunk {
    std::vector<unsigned char> bytes;
    bool last_is_data = false;
};

class Output {
public:
    Output(std::string_view record_type, const bag::XlateTable* table)
        : text_(record_type.substr(0, 5) == "TYPE1"), table_(table)
    {
    }

    void write_chunk(std::vector<unsigned char> chunk)
    {
        if (!text_) {
            out_.append(chunk.begin(), chunk.end());
            return;
        }
        translate(table_, chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const unsigned char b = chunk[i];
            const bool last = i + 1 == chunk.size();
            // In a chunk of CR CR LF the first CR goes. A CR at the end of its chunk stays, as its
            // successor is not known yet; the opening CR of the next chunk is checked against
            // last_written_ instead.
            if (b == '\r' && !last && (chunk[i + 1] == '\r' || (i == 0 && last_written_ == '\r')))
                continue;
            out_.push_back(static_cast<char>(b));
            last_written_ = b;
        }
    }

    std::string result() const { return out_; }

private:
    bool text_;
    const bag::XlateTable* table_;
    int last_written_ = -1;
    std::string out_;
};

} // namespace

// Holds the bytes of each line back in prev until the next line is parsed, because that line may
// open with the tail for them. A tail ends the data, and so does a line that gives no bytes.
std::string decode(const std::vector<std::string>& lines, std::string_view record_type,
                   int offset, const bag::XlateTable* table)
{
    Output out(record_type, table);
    const bool ctrl_z = record_type == "TYPE1";
    int last_data = -1;
    bool have_prev = false;
    Chunk prev;

    auto note = [&](const std::vector<unsigned char>& bytes) {
        if (!bytes.empty())
            last_data = bytes.back();
    };

    for (const std::string& line : lines) {
        Chunk chunk;
        bool ended = false;
        bool lead_tail = false;
        unsigned char tail = 0;
        std::size_t pos = 0;
        while (pos < line.size()) {
            const auto ch = static_cast<unsigned char>(line[pos]);
            // Met just at the start of a line, since a tail behind a group is caught by tail_after
            // below.
            if (is_tail(ch)) {
                lead_tail = ended = true;
                tail = ch;
                break;
            }
            if (line.size() - pos < 4)
                break;
            std::string g = line.substr(pos, 4);
            const bool tail_after = pos + 4 < line.size() &&
                                    is_tail(static_cast<unsigned char>(line[pos + 4]));
            if (g[0] == '{') {
                auto digit = [](unsigned char d) { return d < 'A' ? d - 48 : d - 55; };
                const int byte = (digit(static_cast<unsigned char>(g[1])) * 16 +
                                  digit(static_cast<unsigned char>(g[2]))) & 255;
                int n = static_cast<std::int8_t>(static_cast<unsigned char>(g[3])) - 28;
                if (n < 1)
                    n = 1;
                chunk.bytes.insert(chunk.bytes.end(), static_cast<std::size_t>(n),
                                   static_cast<unsigned char>(byte));
                chunk.last_is_data = false;
            } else {
                int s[4];
                for (int k = 0; k < 4; ++k)
                    s[k] = (static_cast<unsigned char>(g[static_cast<std::size_t>(k)]) - offset) & 255;
                // The masks cut off bits shifted past the byte. With offset 48, HF9S gives 24, 22,
                // 9 and 35, and from these 97, 354 - 256 = 98 and 611 - 512 = 99.
                const unsigned char b[3] = {
                    static_cast<unsigned char>(((s[0] << 2) | ((s[1] & 48) >> 4)) & 255),
                    static_cast<unsigned char>(((s[1] << 4) | ((s[2] & 60) >> 2)) & 255),
                    static_cast<unsigned char>(((s[2] << 6) | (s[3] & 63)) & 255)};
                int keep = 3;
                if (tail_after) {
                    const auto t = static_cast<unsigned char>(line[pos + 4]);
                    keep = t == '|' ? 3 : t == '}' ? 1 : t == '~' ? 2 : 0;
                }
                chunk.bytes.insert(chunk.bytes.end(), b, b + keep);
                chunk.last_is_data = true;
            }
            if (tail_after) {
                ended = true;
                break;
            }
            pos += 4;
        }
        if (have_prev) {
            // prev then ends in a full group of three bytes, so taking away 3 - keep cannot go
            // below zero; for } it takes two. A run at the end is left whole.
            if (lead_tail && prev.last_is_data) {
                const int keep = tail == '|' ? 3 : tail == '}' ? 1 : tail == '~' ? 2 : 0;
                prev.bytes.resize(prev.bytes.size() - static_cast<std::size_t>(3 - keep));
            }
            note(prev.bytes);
            out.write_chunk(prev.bytes);
            have_prev = false;
        }
        if (ended || chunk.bytes.empty()) {
            note(chunk.bytes);
            // last_data is the last byte before translation, from an earlier chunk if this one is
            // empty, so a Ctrl-Z that already ends the data is not doubled.
            if (ctrl_z && last_data != 26)
                chunk.bytes.push_back(26);
            out.write_chunk(chunk.bytes);
            return out.result();
        }
        prev = chunk;
        have_prev = true;
    }
    // The lines ran out with no tail: the held bytes go out uncut and no Ctrl-Z is added.
    if (have_prev)
        out.write_chunk(prev.bytes);
    return out.result();
}

std::vector<std::string> split_lines(const std::string& encoded)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(encoded[i]);
        }
    }
    // Text after the last LF still counts as a line. A text that ends in LF adds no empty one,
    // which decode would take as the end of the data.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace reference
