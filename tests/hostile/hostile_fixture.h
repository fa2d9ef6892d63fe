// A temporary tree for running the tools on hostile input: the run's own
// directory "box" (the envelope file's directory and the current
// directory), an input directory "in" and decoy files around them that no
// run may touch, however its input names files.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace hostile {

std::string replymemo();
std::string bagsweep();

// The built program of "packsack", "opensack" or, for any other name,
// replymemo.
std::string program(const std::string& tool);

// The lines of a bag, without their line ends.
using Lines = std::vector<std::string>;
Lines join(std::initializer_list<Lines> parts);

// A section named `name` whose data stand for "abc".
Lines abc(const std::string& name);

// Every file, directory and link under a root, by its path relative to
// the root, with its kind and content (a link's target); the directory
// `except` (relative to the root) is left out with all it holds.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::filesystem::path& root, const std::string& except = "");

// Replaces every "@/" in `text` by `dir` (which ends with '/'), so that
// expected messages can name files in the run's directory.
std::string in_dir(std::string text, const std::string& dir);

class HostileTree : public ::testing::Test {
protected:
    HostileTree();

    // Runs a built program in `cwd` (empty for the box), with no file
    // allowed to grow past `file_limit` bytes when that is above 0, and
    // checks that it ended by itself, neither killed by a signal nor
    // stopped by the time limit, and changed nothing outside the box.
    testing_support::RunResult run_checked(const std::vector<std::string>& argv,
                                           const std::string& cwd = "", long file_limit = 0,
                                           std::chrono::seconds time = std::chrono::seconds(60));

    // The box's path with a trailing '/', and a file in it.
    std::string box() const { return (dir.path() / "box").string() + "/"; }
    std::string box(const std::string& name) const { return box() + name; }

    testing_support::TempDir dir;
};

// A tree whose box holds one input of each tool: an envelope list
// "list.txt" naming "x.bin", the mailbag "in.bag" (`bag`), the reply
// memo "in.txt" with its body "body.txt", and a folder "sub".
class StockedTree : public HostileTree {
protected:
    explicit StockedTree(const std::string& bag);
};

} // namespace hostile
