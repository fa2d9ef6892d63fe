// The bag builder: one run appends one bag to a mailbag file.
#pragma once

#include <string>
#include <vector>

#include "bag/codec/codec_path.h"

namespace packsack {

// Runs the tool on its command line (args[0] is the program's name as it
// was typed), encoding with the codec's kernels of `codec`, and gives the
// exit status: 0 after a complete run, 1 after a failure that stopped it.
// A run that fails after the mailbag file was opened leaves that file as
// long as it was before.
int run(const std::vector<std::string>& args, bag::CodecPath codec);

} // namespace packsack
