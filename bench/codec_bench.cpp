// Throughput of the codec's kernels in memory, without files, on each path
// the processor can run: the encoder over 96-byte blocks, one or many at a
// time, and the decoder over 64-character data lines, one at a time or in
// stretches, for random bytes (no runs), runs of equal bytes and text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bag/codec/codec_path.h"
#include "bag/codec/decode.h"
#include "bag/codec/encode.h"
#include "bag/codec/groups.h"
#include "bag/codec/key.h"

namespace {

// About 1 MiB of whole blocks.
constexpr std::size_t kInput = bag::kBlockBytes * 10923;

enum class Data { random, runs, text };

std::vector<unsigned char> make_input(Data kind)
{
    std::mt19937 rng(1);
    std::vector<unsigned char> bytes;
    bytes.reserve(kInput);
    while (bytes.size() < kInput) {
        switch (kind) {
        case Data::random:
            bytes.push_back(static_cast<unsigned char>(rng()));
            break;
        case Data::runs:
            bytes.insert(bytes.end(), 200 + rng() % 2000, static_cast<unsigned char>(rng()));
            break;
        case Data::text: {
            // Lines of words of 1 to 9 letters, 0 to 120 characters long.
            const std::size_t words = rng() % 20;
            for (std::size_t w = 0; w < words; ++w) {
                for (std::size_t k = 1 + rng() % 9; k > 0; --k)
                    bytes.push_back(static_cast<unsigned char>('a' + rng() % 26));
                bytes.push_back(' ');
            }
            bytes.push_back('\r');
            bytes.push_back('\n');
            break;
        }
        }
    }
    bytes.resize(kInput);
    return bytes;
}

void encode_blocks(benchmark::State& state, Data kind, bag::CodecPath path)
{
    const std::vector<unsigned char> input = make_input(kind);
    std::vector<char> output(kInput / bag::kBlockBytes * bag::SectionEncoder::max_output(bag::kBlockBytes) +
                             bag::SectionEncoder::kMaxFinish);
    for (auto _ : state) {
        bag::SectionEncoder encoder(bag::kDefaultOffset, "\r\n", path);
        char* out = output.data();
        for (std::size_t at = 0; at < input.size(); at += bag::kBlockBytes)
            out = encoder.add_block(input.data() + at, bag::kBlockBytes, out);
        out = encoder.finish(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The same blocks taken many at a time, as a binary file's blocks are when
// they lie one after another in the file's buffer.
void encode_stream(benchmark::State& state, Data kind, bag::CodecPath path)
{
    const std::vector<unsigned char> input = make_input(kind);
    std::vector<char> output(kInput / bag::kBlockBytes * bag::SectionEncoder::max_output(bag::kBlockBytes) +
                             bag::SectionEncoder::kMaxFinish);
    constexpr std::size_t kStretch = 320 * bag::kBlockBytes;
    for (auto _ : state) {
        bag::SectionEncoder encoder(bag::kDefaultOffset, "\r\n", path);
        char* out = output.data();
        for (std::size_t at = 0; at < input.size(); at += kStretch) {
            out = encoder.add_blocks(input.data() + at, std::min(kStretch, input.size() - at), out);
        }
        out = encoder.finish(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The data lines of an input as the encoder writes them, without line ends.
std::vector<std::string> encoded_lines(Data kind)
{
    // Every path writes the same lines.
    const bag::CodecPath path = bag::widest_codec_path();
    const std::vector<unsigned char> input = make_input(kind);
    std::vector<char> output(kInput / bag::kBlockBytes * bag::SectionEncoder::max_output(bag::kBlockBytes) +
                             bag::SectionEncoder::kMaxFinish);
    bag::SectionEncoder encoder(bag::kDefaultOffset, "\n", path);
    char* out = output.data();
    for (std::size_t at = 0; at < input.size(); at += bag::kBlockBytes)
        out = encoder.add_block(input.data() + at, bag::kBlockBytes, out);
    out = encoder.finish(out);
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = output.data(); p < out; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(*p);
        }
    }
    return lines;
}

// The line kernel alone: each line's groups into bytes.
void decode_line(benchmark::State& state, Data kind, bag::CodecPath path)
{
    const std::vector<std::string> lines = encoded_lines(kind);
    const bag::LineDecoder decoder(bag::kDefaultOffset, path);
    std::vector<unsigned char> out(bag::max_line_bytes(bag::kLineChars + 1));
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const bag::DecodedLine d = decoder.decode_line(line, out.data());
            benchmark::DoNotOptimize(d);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInput));
}

// A whole section as opensack decodes it, the bytes going through a file's
// buffer to the null device.
void decode_section(benchmark::State& state, Data kind, bag::CodecPath path, const char* record_type)
{
    const std::vector<std::string> lines = encoded_lines(kind);
    bag::SectionDecoder decoder(bag::kDefaultOffset, std::nullopt, path);
    bag::OutFile out("/dev/null", bag::Mode::binary, bag::Disposition::append);
    for (auto _ : state) {
        decoder.start(record_type);
        for (const std::string& line : lines) {
            if (decoder.feed(line, out))
                break;
        }
        out.flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInput));
}

// Whole stretches of plain data lines, 64 characters and CR LF each, as
// opensack hands them to the decoder where they lie in the bag's buffer.
void decode_stretch(benchmark::State& state, Data kind, bag::CodecPath path)
{
    std::string bag;
    for (const std::string& line : encoded_lines(kind))
        bag += line + "\r\n";
    const auto* lines = reinterpret_cast<const unsigned char*>(bag.data());
    const std::size_t count = bag.size() / bag::InFile::kDataLineBytes;
    bag::SectionDecoder decoder(bag::kDefaultOffset, std::nullopt, path);
    bag::OutFile out("/dev/null", bag::Mode::binary, bag::Disposition::append);
    for (auto _ : state) {
        decoder.start("TYPE2");
        for (std::size_t at = 0; at < count;) {
            const std::size_t taken = decoder.feed_plain_lines(lines + at * bag::InFile::kDataLineBytes,
                                                               count - at, out);
            // A line of runs, or the last, goes the careful way.
            const auto* line = reinterpret_cast<const char*>(lines + (at + taken) * bag::InFile::kDataLineBytes);
            if (at + taken < count)
                decoder.feed(std::string_view(line, std::strcspn(line, "\r")), out);
            at += taken + 1;
        }
        out.flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInput));
}

} // namespace

// Every benchmark once for each path this processor can run, named
// "<benchmark>/<data>/<path>".
int main(int argc, char** argv)
{
    struct Kernel {
        const char* name;
        void (*run)(benchmark::State&, Data, bag::CodecPath);
        Data data;
    };
    const Kernel kernels[] = {
        {"encode_blocks/random", encode_blocks, Data::random},
        {"encode_blocks/runs", encode_blocks, Data::runs},
        {"encode_blocks/text", encode_blocks, Data::text},
        {"encode_stream/random", encode_stream, Data::random},
        {"encode_stream/runs", encode_stream, Data::runs},
        {"decode_line/random", decode_line, Data::random},
        {"decode_line/runs", decode_line, Data::runs},
        {"decode_section/random",
         [](benchmark::State& s, Data d, bag::CodecPath p) { decode_section(s, d, p, "TYPE2"); }, Data::random},
        {"decode_section/runs",
         [](benchmark::State& s, Data d, bag::CodecPath p) { decode_section(s, d, p, "TYPE2"); }, Data::runs},
        {"decode_stretch/random", decode_stretch, Data::random},
        {"decode_section/text",
         [](benchmark::State& s, Data d, bag::CodecPath p) { decode_section(s, d, p, "TYPE1"); }, Data::text},
    };
    for (const Kernel& k : kernels) {
        for (const bag::CodecPath path : bag::available_codec_paths()) {
            const std::string name = std::string(k.name) + "/" + std::string(bag::codec_path_name(path));
            benchmark::RegisterBenchmark(name.c_str(),
                                         [k, path](benchmark::State& state) { k.run(state, k.data, path); });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
