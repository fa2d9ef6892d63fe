/*
 * Answers --help and --version and fits help text to the name a program was started under. The
 * as-started entry takes that name from args[0], puts it through the help text and hands both to
 * the plain entry, which does the matching and printing. An empty result tells the caller to go on
 * with its own arguments; a number is the exit status to end with.
 */
#include "support/standard_options.h"

#include <cstdio>
#include <filesystem>

namespace support {

std::string_view project_version()
{
    return OM_PROJECT_VERSION;
}

std::optional<int> standard_option(const std::vector<std::string>& args, std::string_view program,
                                   std::string_view help)
{
    // The program name counts too, so one lone option makes two entries; `--help extra` makes
    // three and is left to the program.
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
    // Output may sit in the buffer until here, so a write that fails at the flush gives 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string started_name(const std::vector<std::string>& args, std::string_view fallback)
{
    if (!args.empty()) {
        const std::string name = std::filesystem::path(args[0]).filename().string();
        // A path that ends in a slash has an empty last part and gets the fallback too.
        if (!name.empty())
            return name;
    }
    return std::string(fallback);
}

namespace {

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '/';
}

// `text` with every whole word `from` replaced by `to`: a word, not a part
// of a longer name or of a path.
std::string replace_word(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, at + 1)) {
        const std::size_t end = at + from.size();
        const bool starts = at == 0 || !is_name_char(text[at - 1]);
        // A full stop after the word ends a sentence.
        const bool ends = end == text.size() || !is_name_char(text[end]) ||
                          (text[end] == '.' && (end + 1 == text.size() || !is_name_char(text[end + 1])));
        // For the word installer, officemail-installer fails `starts` and installer.cfg fails
        // `ends`, but "installer. " passes. Requiring `at >= done` keeps `at - done` from wrapping
        // when a match overlaps one already replaced.
        if (starts && ends && at >= done) {
            out.append(text.substr(done, at - done)).append(to);
            done = end;
        }
    }
    return out.append(text.substr(done));
}

} // namespace

std::string text_as_started(std::string_view text, std::string_view program, const std::vector<std::string>& args)
{
    const std::string name = started_name(args, program);
    return name == program ? std::string(text) : replace_word(text, program, name);
}

std::optional<int> standard_option_as_started(const std::vector<std::string>& args, std::string_view program,
                                              std::string_view help)
{
    return standard_option(args, started_name(args, program), text_as_started(help, program, args));
}

} // namespace support
