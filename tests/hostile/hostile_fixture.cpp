// The hostile tree: decoys, snapshots and bounded runs.
#include "hostile_fixture.h"

#include "tool_fixture.h"

namespace hostile {

namespace fs = std::filesystem;

// Builds a temporary tree of decoy files around a box directory, runs a tool in the box and checks
// that nothing outside it changed. The constructors stock the tree, then run_checked takes a
// snapshot, runs the program and compares a second snapshot with the first. Both leave out the
// box, so tests examine its contents themselves. Files a test adds outside the box must be written
// before run_checked, or they count as part of no baseline.
std::string replymemo() { return REPLYMEMO_PATH; }
std::string bagsweep() { return BAGSWEEP_PATH; }

std::string program(const std::string& tool)
{
    if (tool == "packsack")
        return tool_fixture::packsack();
    if (tool == "opensack")
        return tool_fixture::opensack();
    return replymemo();
}

Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Lines abc(const std::string& name) { return {"<FILE/BIN:" + name + ">", "<RECORD=TYPE2>", "HF9S|"}; }

Tree snapshot(const fs::path& root, const std::string& except)
{
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& e = *it;
        const std::string name = e.path().lexically_relative(root).string();
        if (name == except) {
            // Skipping the entry alone would still walk into it: "box/x.bin" does not equal "box"
            // and would be listed.
            it.disable_recursion_pending();
            continue;
        }
        // The link test comes first because the other tests follow links: a link to a directory
        // would be recorded as "directory", a dangling one as "special".
        if (e.is_symlink())
            tree[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            tree[name] = "directory";
        else if (e.is_regular_file())
            tree[name] = "file " + testing_support::read_file(e.path().string());
        else
            tree[name] = "special";
    }
    return tree;
}

std::string in_dir(std::string text, const std::string& dir)
{
    // The search resumes after the inserted text, so a "@/" within `dir` is not expanded again.
    // With "/t/", "@/a @/b" becomes "/t/a @/b", and the search goes on from index 3.
    for (std::size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + dir.size()))
        text.replace(at, 2, dir);
    return text;
}

HostileTree::HostileTree()
{
    // Names that a hostile entry might reach: beside the box, above it,
    // and the names of the box's own files one level up.
    fs::create_directories(dir.path() / "box");
    fs::create_directories(dir.path() / "in");
    // Each decoy holds its own name, so an overwrite or a swap of two decoys shows in a snapshot.
    // "in" must exist before its decoy is written.
    for (const char* name : {"decoy.txt", "passwd", "x", "xA", "xF", "uxed.txt", "zuvtmp.tmp",
                             "env.txt", "opensack.log", "packsack.log", "in/decoy.txt"})
        testing_support::write_file((dir.path() / name).string(), std::string("decoy ") + name);
}

StockedTree::StockedTree(const std::string& bag)
{
    // The base constructor has already made the box that these writes need.
    testing_support::write_file(box("list.txt"), "SUBJECT: S\r\nFILE/BIN:x.bin\r\n");
    testing_support::write_file(box("x.bin"), "abc");
    testing_support::write_file(box("in.bag"), bag);
    testing_support::write_file(box("in.txt"), "TO: T\r\nFILE/BOD:body.txt\r\n<END OF MESSAGE>\r\n");
    testing_support::write_file(box("body.txt"), "body\r\n");
    fs::create_directory(box("sub"));
}

testing_support::RunResult HostileTree::run_checked(const std::vector<std::string>& argv,
                                                    const std::string& cwd, long file_limit,
                                                    std::chrono::seconds time)
{
    const auto outside_box = [this] { return snapshot(dir.path(), "box"); };
    const Tree before = outside_box();
    const std::string where = cwd.empty() ? box() : cwd;
    // `time` bounds only runs without a file limit; the other call does not receive it.
    testing_support::RunResult r = file_limit > 0
                                       ? tool_fixture::run_with_file_limit(argv, where, file_limit)
                                       : testing_support::run_split(argv, where, time);
    EXPECT_FALSE(r.timed_out) << argv[0];
    EXPECT_LT(r.status, 128) << argv[0] << " ended by a signal";
    // These checks do not stop the test, so the caller still gets the result to compare output and
    // status.
    EXPECT_EQ(outside_box(), before) << argv[0] << " changed files outside its directory";
    return r;
}

} // namespace hostile
