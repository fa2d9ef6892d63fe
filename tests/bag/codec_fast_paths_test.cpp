// The codec's fast paths against the byte-at-a-time reference, both ways
// and through files as the tools use them: the encoder reading whole blocks
// in place (and completing a block that the stream's buffer cuts), the line
// reader giving lines where they lie, and the decoder writing into a file's
// buffer. Inputs are made to hit what the fast paths skip over: runs of 4,
// 5, 96, 97 and more at every place of a group and across block and buffer
// boundaries, and texts with every kind of line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bag/codec/codec_path.h"
#include "bag/codec/decode.h"
#include "bag/codec/key.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "codec_fixture.h"
#include "reference_codec.h"
#include "test_support.h"

namespace {

const int kKeyOffset = bag::key_offset("secret");

// The section's data lines read back from a bag file the way opensack reads
// them (stretches of plain data lines at once, the rest line by line),
// decoded into a file, and that file's bytes.
std::string decode_through_files(const std::string& encoded, const std::string& record_type,
                                 int offset, const std::optional<bag::XlateTable>& table,
                                 bag::CodecPath path)
{
    static testing_support::TempDir dir;
    testing_support::write_file(dir / "bag", encoded);
    {
        bag::InFile in(dir / "bag", bag::Mode::text);
        bag::OutFile out(dir / "file", bag::Mode::binary, bag::Disposition::truncate);
        bag::SectionDecoder decoder(offset, table, path);
        decoder.start(record_type);
        std::string spare;
        std::string_view line;
        bool ended = false;
        while (!ended) {
            // Stretches of plain data lines first, as opensack takes them.
            const unsigned char* lines = nullptr;
            const std::size_t found = in.data_lines_in_place(lines);
            const std::size_t taken = found > 0 ? decoder.feed_plain_lines(lines, found, out) : 0;
            in.skip_data_lines(taken);
            if (taken > 0)
                continue;
            if (!in.read_line(line, spare, bag::kEnvelopeLineLimit))
                break;
            ended = decoder.feed(bag::line_text(line), out);
        }
        if (!ended)
            decoder.cut_short(out);
        EXPECT_TRUE(out.close());
    }
    return testing_support::read_file(dir / "file");
}

struct Case {
    std::string what;
    std::string file;
    int record_type;
    int offset;
    std::optional<bag::XlateTable> table;
};

void expect_agreement(const Case& c, bag::CodecPath path = codec_fixture::tested_path())
{
    const bag::XlateTable* t = c.table ? &*c.table : nullptr;
    const std::string encoded = codec_fixture::encode(c.file, c.record_type, c.offset, c.table, path);
    ASSERT_EQ(encoded, reference::encode(c.file, c.record_type, c.offset, t)) << c.what;
    const std::string type = "TYPE" + std::to_string(c.record_type);
    const std::string decoded = decode_through_files(encoded, type, c.offset, c.table, path);
    ASSERT_EQ(decoded, reference::decode(reference::split_lines(encoded), type, c.offset, t)) << c.what;
    if (c.record_type != 1) {
        ASSERT_EQ(decoded, c.file) << c.what;
    }
}

// Random bytes none of which equals `avoid`, so that a run placed among
// them has exactly the length asked for.
std::string random_bytes(std::size_t n, unsigned char avoid, std::mt19937& rng)
{
    std::string s;
    while (s.size() < n) {
        const auto b = static_cast<unsigned char>(rng());
        if (b != avoid)
            s.push_back(static_cast<char>(b));
    }
    return s;
}

TEST(CodecFastPaths, RunsAtEveryPlaceOfAGroupAndAcrossBlocks)
{
    std::mt19937 rng(96);
    const unsigned char x = 0x41;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < 6; ++at)
        starts.push_back(at);
    for (std::size_t at = 96 - 7; at <= 96 + 2; ++at)
        starts.push_back(at);
    for (std::size_t at = 192 - 3; at <= 192 + 1; ++at)
        starts.push_back(at);
    int n = 0;
    for (std::size_t length : {4u, 5u, 6u, 95u, 96u, 97u, 98u, 191u, 192u, 193u, 300u}) {
        for (std::size_t start : starts) {
            // What follows the run decides how the last group ends.
            const std::size_t tails[] = {0, 1, 2, 7};
            const std::size_t tail = tails[n % 4];
            std::string file = random_bytes(start, x, rng);
            file.append(length, static_cast<char>(x));
            file += random_bytes(tail, x, rng);
            expect_agreement({"run of " + std::to_string(length) + " at " + std::to_string(start) +
                                  ", " + std::to_string(tail) + " after",
                              file, 2 + n % 2, n % 3 == 0 ? kKeyOffset : bag::kDefaultOffset,
                              std::nullopt});
            ++n;
        }
    }
}

TEST(CodecFastPaths, BlocksCutByTheStreamBuffer)
{
    // The stream's buffer is not a whole number of blocks, so one block is
    // cut by its end; runs and pending groups meet that cut in every way.
    std::mt19937 rng(65536);
    const unsigned char x = 0;
    const std::size_t edge = bag::kReadSize;
    for (std::size_t length : {0u, 5u, 96u, 97u, 200u}) {
        for (std::size_t back : {0u, 1u, 2u, 3u, 4u, 5u, 64u, 65u, 66u}) {
            std::string file = random_bytes(edge - back, x, rng);
            file.append(length, static_cast<char>(x));
            file += random_bytes(100, x, rng);
            expect_agreement({"run of " + std::to_string(length) + " at the buffer's end - " +
                                  std::to_string(back),
                              file, 2, bag::kDefaultOffset, std::nullopt});
        }
    }
    for (std::size_t size : {edge - 1, edge, edge + 1, 2 * edge + 31}) {
        expect_agreement({"random, " + std::to_string(size) + " bytes", random_bytes(size, x, rng),
                          2, kKeyOffset, std::nullopt});
    }
}

TEST(CodecFastPaths, TextsWithEveryLineEnd)
{
    const std::optional<bag::XlateTable> tables[] = {
        std::nullopt,
        codec_fixture::table_with({{'a', 'A'}, {0xe9, 'e'}}),
        codec_fixture::table_with({{'\r', 'x'}, {'q', 0}}),
    };
    const std::string ends[] = {"\r", "\n", "\r\n", "\r\r\n", "\r\r\r\n", "\n\r", "\x1a",
                                std::string(1, '\0')};
    int n = 0;
    for (const std::string& end : ends) {
        for (std::size_t line : {0u, 1u, 46u, 47u, 63u, 95u, 96u}) {
            // Long enough, too, for blocks that are taken where they lie.
            for (std::size_t size : {95u, 96u, 97u, 290u, 1000u}) {
                std::string file;
                for (std::size_t k = 0; file.size() < size; ++k) {
                    file.append(line, static_cast<char>("aeqz \xe9"[k % 6]));
                    file += end;
                }
                file.resize(size);
                const auto& table = tables[static_cast<std::size_t>(n) % 3];
                expect_agreement({"lines of " + std::to_string(line) + " with end " +
                                      testing::PrintToString(end) + ", " + std::to_string(size) +
                                      " bytes, table " + std::to_string(n % 3),
                                  file, 1, n % 2 == 0 ? bag::kDefaultOffset : kKeyOffset, table});
                ++n;
            }
        }
    }
}

TEST(CodecFastPaths, CrPairsAmongManyPlainLines)
{
    // Plain data lines of a text are settled many at once when none holds
    // a CR pair: a pair inside a line, across two lines, or where one such
    // stretch of lines (a sixteenth of an output buffer) meets the next must
    // still drop its CR, with a table too.
    std::string text;
    while (text.size() < 200000)
        text += "plain text of a line\r\n";
    const std::size_t stretch = bag::kBufferSize / 16 / 48 * 48;
    std::vector<std::size_t> places = {0, 46, 47, 48, 95};
    for (std::size_t k = 1; k <= 3; ++k) {
        // The first line may come before the first stretch, or in it.
        places.push_back(k * stretch - 1);
        places.push_back(k * stretch - 48 - 1);
        places.push_back(k * stretch);
    }
    const std::optional<bag::XlateTable> tables[] = {std::nullopt, codec_fixture::table_with({{'a', 'A'}})};
    for (const std::size_t at : places) {
        for (const auto& table : tables) {
            std::string file = text;
            file[at] = '\r';
            file[at + 1] = '\r';
            expect_agreement({"CR pair at " + std::to_string(at) + (table ? ", table" : ""), file, 1,
                              bag::kDefaultOffset, table});
        }
    }
}

TEST(CodecFastPaths, CtrlZAndLoneLfAtEveryPlaceOfABlock)
{
    // The third block of a text of CR LF lines holds a Ctrl-Z or a lone LF
    // at each of its places in turn.
    std::string lines;
    for (std::size_t k = 0; lines.size() < 600; ++k)
        lines += std::string(k % 23, static_cast<char>('a' + k % 26)) + "\r\n";
    for (const char* mark : {"\x1a", "\n"}) {
        for (std::size_t at = 2 * 96 - 2; at < 3 * 96 + 2; ++at) {
            std::string file = lines;
            file.insert(at, mark);
            expect_agreement({testing::PrintToString(std::string(mark)) + " at " + std::to_string(at), file,
                              1, bag::kDefaultOffset, std::nullopt});
        }
    }
}

TEST(CodecFastPaths, TextLineEndsAcrossTheStreamBuffer)
{
    // A CR LF pair, a lone CR, a Ctrl-Z and runs of blanks where the
    // stream's buffer ends, in the text read and in the bag read back.
    const std::size_t edge = bag::kReadSize;
    struct Piece {
        const char* what;
        std::string at_edge;
    };
    const Piece pieces[] = {{"CR LF", "\r\n"},
                            {"CR CR LF", "\r\r\n"},
                            {"lone CR", "\rx"},
                            {"Ctrl-Z", "\x1a" "after"},
                            {"blanks", std::string(120, ' ')}};
    for (const Piece& p : pieces) {
        for (std::size_t back : {0u, 1u, 2u}) {
            std::string file;
            while (file.size() + 70 < edge - back)
                file += "a line of text, of mixed length" + std::string(file.size() % 37, '.') + "\r\n";
            file.append(edge - back - file.size(), 'w');
            file += p.at_edge;
            file += "tail line\r\n";
            expect_agreement({std::string(p.what) + " at the buffer's end - " + std::to_string(back),
                              file, 1, bag::kDefaultOffset, std::nullopt});
        }
    }
}

TEST(CodecFastPaths, ForeignCharactersInAStretchOfPlainLines)
{
    // Whole stretches of data lines go to a line kernel that takes a line
    // only when all its characters are of the offset's 64; a run mark, a
    // tail, a lone CR or a character just outside the 64, at any place of
    // the first, a middle or the last line of a stretch, must come out as
    // the line-by-line reading gives it, at the lowest and highest offsets
    // a key gives too.
    std::mt19937 rng(66);
    const std::string file = random_bytes(48 * 12, 0, rng);
    for (const int offset : {bag::kLowestUsableOffset, bag::kDefaultOffset, kKeyOffset, 59}) {
        const std::string encoded = codec_fixture::encode(file, 2, offset);
        const char foreign[] = {'{', '|', '~', '\x7f', '\x01', '\r', '\xff',
                                static_cast<char>(offset - 1), static_cast<char>(offset + 64)};
        for (const std::size_t line : {0u, 5u, 11u}) {
            for (std::size_t at = 0; at < 64; ++at) {
                const char c = foreign[(line + at) % sizeof foreign];
                std::string bag = encoded;
                bag[line * 66 + at] = c;
                const std::string decoded = decode_through_files(bag, "TYPE2", offset, std::nullopt,
                                                                 codec_fixture::tested_path());
                ASSERT_EQ(decoded, reference::decode(reference::split_lines(bag), "TYPE2", offset, nullptr))
                    << "offset " << offset << ", line " << line << ", place " << at << ", "
                    << testing::PrintToString(c);
            }
        }
    }
}

// A cap names a path no wider than the processor's widest, and nothing
// else narrows the choice: the suite's runs under OM_CODEC rely on it.
TEST(CodecPaths, ACapNarrowsThePathAndNothingElseDoes)
{
    const bag::CodecPath widest = bag::widest_codec_path();
    EXPECT_EQ(bag::codec_path_capped(nullptr), widest);
    EXPECT_EQ(bag::codec_path_capped("wide"), widest);
    EXPECT_EQ(bag::codec_path_capped(""), widest);
    for (const bag::CodecPath path : {bag::CodecPath::plain, bag::CodecPath::ssse3, bag::CodecPath::avx2}) {
        const std::string name(bag::codec_path_name(path));
        EXPECT_EQ(bag::codec_path_capped(name.c_str()), std::min(path, widest)) << name;
        EXPECT_EQ(bag::runnable_codec_path(path), std::min(path, widest)) << name;
    }
    EXPECT_EQ(bag::available_codec_paths().back(), widest);
}

// Every kernel this processor has gives the same lines as the plain one for
// mixed files (random stretches, runs of every length at every place, text
// lines), and decodes every line, plain or not, to the same bytes. The whole
// suite also runs with OM_CODEC capping the path (see CMakeLists.txt).
TEST(CodecPaths, EveryPathAgreesWithThePlainOne)
{
    std::mt19937 rng(2026);
    std::vector<Case> cases;
    for (int k = 0; k < 60; ++k) {
        std::string file;
        const std::size_t size = rng() % (k < 40 ? 700 : 9000);
        while (file.size() < size) {
            switch (rng() % 3) {
            case 0: file += random_bytes(1 + rng() % 80, 0, rng); break;
            case 1: file.append(1 + rng() % 120, static_cast<char>(rng() % 3)); break;
            default: file += std::string(rng() % 70, 'e') + (rng() % 2 ? "\r\n" : "\n"); break;
            }
        }
        file.resize(size);
        cases.push_back({"mixed file " + std::to_string(k), file, 1 + k % 3,
                         k % 2 == 0 ? bag::kDefaultOffset : kKeyOffset, std::nullopt});
    }
    // Data lines of every length in groups, with a run mark, a tail or a
    // character outside the offset's 64 at one place of each.
    std::vector<std::string> foreign;
    const std::string plain = codec_fixture::encode(random_bytes(48, 0, rng), 2, bag::kDefaultOffset);
    for (std::size_t chars = 4; chars <= 64; chars += 4) {
        for (std::size_t at = 0; at < chars; at += 3) {
            for (const char c : {'{', '|', '~', '\x7f', '\x01'}) {
                std::string line = plain.substr(0, chars);
                line[at] = c;
                foreign.push_back(line);
            }
        }
    }
    std::vector<std::string> encoded_plain;
    std::vector<std::string> decoded_plain;
    for (const bag::CodecPath path : bag::available_codec_paths()) {
        SCOPED_TRACE(std::string(bag::codec_path_name(path)));
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            expect_agreement(c, path);
            const std::string encoded = codec_fixture::encode(c.file, c.record_type, c.offset, c.table, path);
            if (path == bag::CodecPath::plain)
                encoded_plain.push_back(encoded);
            else
                EXPECT_EQ(encoded, encoded_plain[k]) << c.what;
        }
        for (std::size_t k = 0; k < foreign.size(); ++k) {
            const std::string decoded =
                codec_fixture::decode({foreign[k]}, "TYPE2", bag::kDefaultOffset, std::nullopt, path);
            if (path == bag::CodecPath::plain)
                decoded_plain.push_back(decoded);
            else
                EXPECT_EQ(decoded, decoded_plain[k]) << testing::PrintToString(foreign[k]);
        }
    }
}

} // namespace
