// The bag opener: one run unpacks every bag of a mailbag file.
#pragma once

#include <string>
#include <vector>

#include "bag/codec/codec_path.h"

namespace opensack {

// Runs the tool on its command line (args[0] is the program's name as it
// was typed), decoding with the codec's kernels of `codec`, and gives the
// exit status: 0 after the last bag, 1 after a failure that stopped the
// run or after any write that failed.
int run(const std::vector<std::string>& args, bag::CodecPath codec);

} // namespace opensack
