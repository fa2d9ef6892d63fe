// The header of message names: the constants and their checks.
#include "messages/names_header.h"

#include <map>

namespace messages {

std::string constant_name(std::string_view name)
{
    std::string out = "k";
    bool word_start = true;
    for (char c : name) {
        if (c == '_') {
            word_start = true;
            continue;
        }
        out += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        word_start = false;
    }
    return out;
}

std::string write_names_header(const std::vector<SourceMessage>& sources, std::string_view from)
{
    std::string out = "// The names of the messages, written by msgcomp from the sources\n"
                      "// " + std::string(from) + "; change a name there, not here.\n"
                      "#pragma once\n\n"
                      "#include \"messages/message_id.h\"\n\n"
                      "namespace msg {\n\n";
    std::map<std::string, const SourceMessage*> given;
    for (const SourceMessage& m : sources) {
        const std::string ref = "(" + std::to_string(m.id.module) + "," + std::to_string(m.id.number) + ")";
        if (m.name.empty())
            throw CompileError(m.where + ": message " + ref + " has no name");
        const std::string constant = constant_name(m.name);
        if (const auto [first, fresh] = given.emplace(constant, &m); !fresh)
            throw CompileError(m.where + ": the name " + m.name + " gives " + constant + " again; first at " +
                               first->second->where);
        out += "inline constexpr messages::MessageId " + constant + " {" + std::to_string(m.id.module) + ", " +
               std::to_string(m.id.number) + "};\n";
    }
    return out + "\n} // namespace msg\n";
}

} // namespace messages
