/*
 * Answers a lone --help or --version by building the whole text first, then writing it to standard
 * output in one place.
 */
#include "support/standard_options.h"

#include <cstdio>

namespace support {

std::string_view project_version()
{
    return OM_PROJECT_VERSION;
}

std::optional<int> standard_option(const std::vector<std::string>& args, std::string_view program,
                                   std::string_view help)
{
    if (args.size() != 2) {
        return std::nullopt;
    }
    std::string text;
    if (args[1] == "--help") {
        text = help;
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
    } else if (args[1] == "--version") {
        text = std::string(program) + " " + std::string(project_version()) + "\n";
    } else {
        return std::nullopt;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing now brings a failed write, such as on a full disk, into the status: 1 instead of 0.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace support
