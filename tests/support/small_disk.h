// Running a program while one folder lies on a small file system of its
// own, so that its writes there meet a full disk: a tmpfs of the given
// size is mounted on the folder in a mount namespace of the run's own
// (unshare -m, which needs the right to mount: root, as on the test
// machines). The folder's content goes onto the small disk first, and
// what the program left there comes back into the folder afterwards.
#pragma once

#include "test_support.h"

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Whether this machine lets a test mount a small disk; when not, `why`
// says what failed, for the message of a skipped test.
bool small_disk_available(std::string& why);

// Runs `argv` in `cwd` with `folder` on a disk of `size` (as mount takes
// it: "400k"). Status 125 when the disk could not be set up or the
// folder's content did not fit on it.
RunResult run_on_small_disk(const std::string& folder, const std::string& size, const std::vector<std::string>& argv,
                            const std::string& cwd, std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace testing_support
