// The bagmail command line: export a mailbag into Internet mail, or import
// Internet mail as an envelope list and files for packsack.
#pragma once

#include <string>
#include <vector>

#include "bag/codec/codec_path.h"

namespace bagmail {

// `args` is the whole argument vector, program name first; a mailbag is
// decoded with the codec's kernels of `codec`. Gives the exit status.
int run(const std::vector<std::string>& args, bag::CodecPath codec);

} // namespace bagmail
