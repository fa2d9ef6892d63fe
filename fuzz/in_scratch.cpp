// Start-up of the fuzz targets that run a tool: before the first input the
// process moves into its scratch directory, stops printing messages and is
// confined to writing there and into the fuzzer's own folders.
//
// The fuzzer reads its corpus directories and writes its findings only
// after this start-up, so paths given relative to the directory it was
// started in are made absolute first.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "confine.h"
#include "fuzz_support.h"

namespace {

// The rewritten arguments live as long as the process.
std::vector<std::string>& kept_arguments()
{
    static std::vector<std::string> kept;
    return kept;
}

// The argument with its path made absolute: a corpus directory or input
// file (any argument that is no option), or the path of an option that
// names one.
std::string absolute_argument(std::string_view arg)
{
    std::string_view option;
    for (std::string_view prefix : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (arg.starts_with(prefix))
            option = prefix;
    }
    if (arg.starts_with('-') && option.empty())
        return std::string(arg);
    const std::filesystem::path path(arg.substr(option.size()));
    if (path.empty() || path.is_absolute())
        return std::string(arg);
    return std::string(option) + std::filesystem::absolute(path).string();
}

// The folders the fuzzer writes into: the corpus directories (new inputs
// go to the first) and the one of the artifact prefix.
std::vector<std::filesystem::path> fuzzer_folders(const std::vector<std::string>& args)
{
    std::vector<std::filesystem::path> folders;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (!arg.starts_with('-') && std::filesystem::is_directory(arg, ec))
            folders.emplace_back(arg);
        for (std::string_view prefix : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (!arg.starts_with(prefix))
                continue;
            const std::filesystem::path path = arg.substr(prefix.size());
            folders.push_back(arg.ends_with('/') ? path : path.parent_path());
        }
    }
    return folders;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The fuzzer reads its options after this function, from the arguments
    // as left here. A write past the file size bound must fail as a full
    // disk does, not count as a finding, so the fuzzer leaves its signal
    // alone.
    std::vector<std::string>& kept = kept_arguments();
    kept.reserve(static_cast<std::size_t>(*argc) + 1);
    kept.emplace_back((*argv)[0]);
    for (int i = 1; i < *argc; ++i)
        kept.push_back(absolute_argument((*argv)[i]));
    kept.emplace_back("-handle_xfsz=0");
    static std::vector<char*> pointers;
    for (std::string& arg : kept)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(kept.size());
    *argv = pointers.data();
    fuzz_support::silence_stdout();
    std::vector<std::filesystem::path> writable = fuzzer_folders(kept);
    writable.push_back(fuzz_support::scratch().path());
    writable.emplace_back("/dev/null");
    if (!fuzz_support::confine_writes(writable))
        std::fprintf(stderr, "fuzz: this kernel has no Landlock; writes outside the scratch directory are not blocked\n");
    return 0;
}
