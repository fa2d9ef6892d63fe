// The real codec against the byte-at-a-time reference on many generated
// files: sizes around every block and line boundary, runs placed
// everywhere, text with every mix of line ends, several offsets and tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_fixture.h"
#include "reference_codec.h"

namespace {

enum class Kind { random, runs, text, one_byte };

std::string make_file(Kind kind, std::size_t size, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    switch (kind) {
    case Kind::random:
        while (s.size() < size)
            s.push_back(static_cast<char>(byte(rng)));
        break;
    case Kind::runs: {
        // Runs of 1 to 200 equal bytes of a few values, so that runs meet
        // block ends, line ends and pending groups in every way.
        std::uniform_int_distribution<std::size_t> length(1, 200);
        std::uniform_int_distribution<int> value(0, 3);
        while (s.size() < size)
            s.append(length(rng), static_cast<char>("\0\x41\xff\x0d"[value(rng)]));
        s.resize(size);
        break;
    }
    case Kind::text: {
        static const char* const kPieces[] = {
            "word ", "Text", "\r\n", "\n", "\r", "\r\r\n", "\r\r\r\n", "\x1a", "\xe9\xff\x80",
            "" /* a NUL */, "    ", "qqqqqqq", "\t", "\n\n\n"};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
        while (s.size() < size) {
            const std::size_t k = pick(rng);
            // Ctrl-Z and NUL are rare, so that most texts run on past them.
            if ((k == 7 || k == 9) && byte(rng) > 8)
                continue;
            if (k == 9)
                s.push_back('\0');
            else
                s.append(kPieces[k]);
        }
        s.resize(size);
        break;
    }
    case Kind::one_byte:
        s.assign(size, static_cast<char>(byte(rng)));
        break;
    }
    return s;
}

std::vector<std::size_t> sizes()
{
    std::vector<std::size_t> out;
    for (std::size_t n = 0; n <= 200; ++n)
        out.push_back(n);
    for (std::size_t k = 3; k <= 12; ++k) {
        for (std::size_t at : {96 * k, 48 * k + 48 * 4})
            for (std::size_t d = at - 2; d <= at + 2; ++d)
                out.push_back(d);
    }
    for (std::size_t n : {1000u, 4096u, 9999u})
        out.push_back(n);
    return out;
}

TEST(CodecAgainstReference, EncodesAndDecodesAlike)
{
    std::mt19937 rng(20240611);
    const std::optional<bag::XlateTable> tables[] = {
        std::nullopt,
        codec_fixture::table_with({{'a', 'A'}, {'e', 'E'}, {0xe9, 'e'}}),
        // Merges CR and LF and maps 'q' to 0: longer runs and cut blocks.
        codec_fixture::table_with({{'\r', 'x'}, {'\n', 'x'}, {'q', 0}}),
    };
    const int offsets[] = {48, 41, 32, 59};
    const Kind kinds[] = {Kind::random, Kind::runs, Kind::text, Kind::one_byte};
    int cases = 0;
    for (std::size_t size : sizes()) {
        for (Kind kind : kinds) {
            const std::string file = make_file(kind, size, rng);
            for (int type : {1, 2}) {
                const int offset = offsets[cases % 4];
                const auto& table = tables[type == 1 ? cases % 3 : 0];
                ++cases;
                const bag::XlateTable* t = table ? &*table : nullptr;
                const std::string encoded = codec_fixture::encode(file, type, offset, table);
                ASSERT_EQ(encoded, reference::encode(file, type, offset, t))
                    << "size " << size << " kind " << int(kind) << " type " << type
                    << " offset " << offset;

                const auto lines = reference::split_lines(encoded);
                const std::string record = "TYPE" + std::to_string(type);
                const std::string decoded = codec_fixture::decode(lines, record, offset, table);
                ASSERT_EQ(decoded, reference::decode(lines, record, offset, t))
                    << "size " << size << " kind " << int(kind) << " type " << type;
                if (type == 2) {
                    ASSERT_EQ(decoded, file) << "size " << size << " kind " << int(kind);
                }
            }
        }
    }
    EXPECT_GT(cases, 2000);
}

TEST(CodecAgainstReference, DecodesForeignLinesAlike)
{
    // Lines that no writer of ours makes: random characters of the group
    // range with tails, run marks and short ends anywhere.
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefgho{|}~\x7f ";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<std::size_t> length(0, 70);
    std::uniform_int_distribution<int> count(1, 6);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> lines(static_cast<std::size_t>(count(rng)));
        for (std::string& line : lines) {
            line.resize(length(rng));
            for (char& c : line)
                c = alphabet[pick(rng)];
        }
        for (const char* type : {"TYPE1", "TYPE2"})
            ASSERT_EQ(codec_fixture::decode(lines, type, 48),
                      reference::decode(lines, type, 48, nullptr))
                << "round " << round;
    }
}

} // namespace
