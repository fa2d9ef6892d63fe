// A small disk for one run: the folder's content is kept aside, a tmpfs is
// mounted over the folder and the content copied onto it; after the run
// the tmpfs's content is kept aside again, the tmpfs unmounted, and the
// folder given that content.
#include "small_disk.h"

namespace testing_support {

namespace {

// $1 the folder, $2 the size, $3 a folder to keep the content in, then
// the program and its arguments.
constexpr const char* kScript = R"(dir=$1 size=$2 keep=$3; shift 3
cp -a "$dir/." "$keep" || exit 125
mount -t tmpfs -o "size=$size" tmpfs "$dir" || exit 125
cp -a "$keep/." "$dir" || exit 125
"$@"
status=$?
rm -rf "$keep" && mkdir "$keep" && cp -a "$dir/." "$keep" || exit 125
umount "$dir" || exit 125
find "$dir" -mindepth 1 -delete && cp -a "$keep/." "$dir" || exit 125
exit $status
)";

} // namespace

bool small_disk_available(std::string& why)
{
    TempDir t;
    std::filesystem::create_directories(t / "disk");
    auto r = run({"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", t / "disk"},
                 t.str());
    if (r.status == 0)
        return true;
    why = "this machine lets no test mount a small disk (unshare -m and mount -t tmpfs gave " +
          std::to_string(r.status) + ": " + r.output + ")";
    return false;
}

RunResult run_on_small_disk(const std::string& folder, const std::string& size, const std::vector<std::string>& argv,
                            const std::string& cwd, std::chrono::milliseconds limit)
{
    TempDir keep;
    std::vector<std::string> all{"/usr/bin/unshare", "-m", "/bin/sh", "-c", kScript, "sh", folder, size, keep.str()};
    all.insert(all.end(), argv.begin(), argv.end());
    return run(all, cwd, limit);
}

} // namespace testing_support
