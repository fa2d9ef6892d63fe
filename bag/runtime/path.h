// File names and directories of paths and envelope entries.
//
// A directory part ends at any of the separators ':', '\', '/' and ']', so a
// drive letter, a DOS path, a slash path or a bracketed directory name all
// give up the same file name.
#pragma once

#include <string>
#include <string_view>

namespace bag {

inline constexpr std::string_view kSeparators = ":\\/]";

// The file name that a path or an entry ends with: the text after the last
// separator. After the text's first colon, a blank that does not directly
// follow a colon ends the text (an entry followed by more words loses the
// words). A trailing line feed is dropped.
std::string path_tail(std::string_view text);

// The directory part of a path, final separator included, or an empty text.
// The path is first cut at its first blank that does not directly follow a
// colon.
std::string path_dir(std::string_view path);

} // namespace bag
