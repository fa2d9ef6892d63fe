// The built disk set and the names that the message file gives its files
// and commands (read from the message source, so the disk set is checked
// against the names the installer will use).
#pragma once

#include "test_support.h"

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace disk_test {

inline std::string disk(int n) { return std::string(DISK_SET_DIR) + "/disk" + std::to_string(n); }

// Module 2 of the message source: number -> text, "\\" read as "\" (the
// message's name after its number passed over).
inline const std::map<int, std::string>& names()
{
    static const std::map<int, std::string> kTable = [] {
        std::map<int, std::string> t;
        std::istringstream in(testing_support::read_file(DISK_NAMES));
        std::regex line("^([0-9]+) (?:[a-z0-9_]+ )?\"(.*)\"$");
        std::string text;
        bool module2 = false;
        while (std::getline(in, text)) {
            if (text.rfind("module ", 0) == 0)
                module2 = text == "module 2";
            std::smatch m;
            if (module2 && std::regex_match(text, m, line))
                t[std::stoi(m[1])] = std::regex_replace(m[2].str(), std::regex(R"(\\\\)"), "\\");
        }
        return t;
    }();
    return kTable;
}

inline std::string name(int number) { return names().at(number); }

// The CR LF lines of a DOS text file.
inline std::vector<std::string> dos_lines(const std::string& path)
{
    std::string text = testing_support::read_file(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace disk_test
