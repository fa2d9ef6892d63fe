// Start-up of the fuzz targets that run a tool: before the first input the
// process moves into its scratch directory and stops printing messages.
//
// The fuzzer reads its corpus directories and writes its findings only
// after this start-up, so paths given relative to the directory it was
// started in are made absolute first.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::vector<std::string>& kept = kept_arguments();
    kept.reserve(static_cast<std::size_t>(*argc));
    for (int i = 1; i < *argc; ++i) {
        kept.push_back(absolute_argument((*argv)[i]));
        (*argv)[i] = kept.back().data();
    }
    fuzz_support::silence_stdout();
    fuzz_support::scratch();
    return 0;
}
