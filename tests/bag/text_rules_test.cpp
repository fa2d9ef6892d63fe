// The text steps of both sides: CRs put before LFs by the writer, and the
// reader's CR rule across the chunks of one file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bag/codec/text_rules.h"
#include "codec_fixture.h"

namespace {

TEST(InsertCrs, PutsACrBeforeEveryLf)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"abc", "abc"}, {"\n", "\r\n"}, {"a\nb\n", "a\r\nb\r\n"},
        {"\r\n", "\r\r\n"}, {"\n\n", "\r\n\r\n"}, {"\r", "\r"}};
    for (const auto& [in, expected] : cases) {
        std::vector<unsigned char> out(2 * in.size() + 1);
        const std::size_t n = bag::insert_crs(reinterpret_cast<const unsigned char*>(in.data()),
                                              in.size(), out.data());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), expected);
    }
}

std::string put_chunks(const std::vector<std::string>& chunks,
                       const std::optional<bag::XlateTable>& table = std::nullopt)
{
    bag::ReaderText rules(table);
    std::string out;
    for (std::string chunk : chunks)
        rules.put_chunk(reinterpret_cast<unsigned char*>(chunk.data()), chunk.size(), out);
    return out;
}

TEST(ReaderText, CrRule)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::string out;
    };
    const Case cases[] = {
        {"CR CR LF becomes CR LF", {"a\r\r\nb"}, "a\r\nb"},
        {"CR LF stays", {"a\r\nb"}, "a\r\nb"},
        {"lone CR stays", {"a\rb"}, "a\rb"},
        {"a CR before a CR goes", {"a\r\rb"}, "a\rb"},
        {"CR CR CR LF in one chunk", {"\r\r\r\n"}, "\r\n"},
        {"the last CR of a chunk stays", {"a\r\r"}, "a\r"},
        {"split after the first CR", {"a\r", "\r\nb"}, "a\r\nb"},
        {"split after the second CR", {"a\r\r", "\nb"}, "a\r\nb"},
        {"CR CR CR LF split after one", {"\r", "\r\r\n"}, "\r\r\n"},
        {"a chunk of one CR after a CR stays", {"\r", "\r", "\n"}, "\r\r\n"},
        {"an opening CR after another byte stays", {"a", "\r\n"}, "a\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(put_chunks(c.chunks), c.out) << c.name;
}

TEST(ReaderText, RestartForgetsTheLastByte)
{
    bag::ReaderText rules(std::nullopt);
    std::string out;
    std::string a = "x\r", b = "\r\n";
    rules.put_chunk(reinterpret_cast<unsigned char*>(a.data()), a.size(), out);
    rules.restart();
    rules.put_chunk(reinterpret_cast<unsigned char*>(b.data()), b.size(), out);
    EXPECT_EQ(out, "x\r\r\n");
}

TEST(ReaderText, TranslatesEachChunkBeforeTheCrRule)
{
    // 'c' becomes CR, so the translated chunk "\r\r\n" loses a CR; 'z' is
    // mapped to 0 and cuts its chunk, and a chunk cut to nothing writes
    // nothing and leaves the last byte as it was.
    const auto table = codec_fixture::table_with({{'c', '\r'}, {'z', 0}});
    EXPECT_EQ(put_chunks({"ac\r\n"}, table), "a\r\n");
    EXPECT_EQ(put_chunks({"abzab", "ab"}, table), "abab");
    EXPECT_EQ(put_chunks({"a\r", "zzz", "\r\n"}, table), "a\r\n");
}

} // namespace
