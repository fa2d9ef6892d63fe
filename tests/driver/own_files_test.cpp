// The files the driver makes for itself, in a sticky folder that every
// user may write: a link or another user's file planted at the log's or
// the lock file's name is refused with a clear message before anything is
// written, whether the driver runs as root or as another user, and a
// driver that another one's lock turns away touches no log.
#include "driver_process.h"

#include "test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using driver_test::commdrv_path;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

class OwnFiles : public ::testing::Test {
protected:
    OwnFiles()
    {
        // Another user must reach the shared folder and the victim beside it.
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
    }

    // commdrv with `words` as the user `uid` (dropped to with setpriv
    // unless it is this process's own).
    testing_support::RunResult commdrv_as(uid_t uid, const std::vector<std::string>& words)
    {
        std::vector<std::string> argv;
        if (uid != ::geteuid())
            argv = {kSetpriv, "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                    "--clear-groups", "--"};
        argv.push_back(commdrv_path());
        argv.insert(argv.end(), words.begin(), words.end());
        return run(argv, dir.str(), std::chrono::seconds(15));
    }

    // The driver runs as `driver_uid`; what stands at the names of its
    // files belongs to `other_uid`. Every plant is refused by both run and
    // start, and the victim keeps its bytes.
    void expect_plants_refused(uid_t driver_uid, uid_t other_uid);

    TempDir dir;
    std::string shared = dir / "shared";
};

void OwnFiles::expect_plants_refused(uid_t driver_uid, uid_t other_uid)
{
    struct Case {
        const char* what;
        const char* name;   // in the shared folder
        bool link;          // a link to the victim, else a file of its own
        const char* reason; // follows "the ... file PATH"
    };
    const Case cases[] = {
        {"a link at the log's name", "d.log", true, "is a symbolic link; refusing to follow it"},
        {"another user's file at the log's name", "d.log", false, "belongs to another user"},
        {"a link at the lock file's name", "d.sock.lock", true, "is a symbolic link; refusing to follow it"},
        {"another user's file at the lock file's name", "d.sock.lock", false,
         "belongs to another user"},
    };
    // The victim can be written by the driver's user, so that only the
    // driver's own care keeps it whole.
    const std::string victim = dir / "victim";
    for (const Case& c : cases) {
        for (const char* command : {"run", "start"}) {
            write_file(victim, "keep me\n");
            ASSERT_EQ(::chown(victim.c_str(), driver_uid, driver_uid), 0);
            const std::string planted = shared + "/" + c.name;
            std::filesystem::remove(planted);
            if (c.link) {
                std::filesystem::create_symlink(victim, planted);
                ASSERT_EQ(::lchown(planted.c_str(), other_uid, other_uid), 0);
            } else {
                write_file(planted, "theirs\n");
                ::chmod(planted.c_str(), 0666);
                ASSERT_EQ(::chown(planted.c_str(), other_uid, other_uid), 0);
            }
            const auto result = commdrv_as(
                driver_uid, {command, "--socket", shared + "/d.sock", "--log", shared + "/d.log"});
            const driver_test::BackgroundDriver started(result.output);
            const std::string where = c.what + std::string(" (") + command + ")";
            EXPECT_EQ(result.status, 1) << where << ": " << result.output;
            const std::string kind = c.name == std::string("d.log") ? "the log file " : "the lock file ";
            const std::string reason = kind + planted + " " + c.reason;
            EXPECT_NE(result.output.find(reason), std::string::npos) << where << ": " << result.output;
            EXPECT_EQ(read_file(victim), "keep me\n") << where;
            if (!c.link) {
                EXPECT_EQ(read_file(planted), "theirs\n") << where;
            }
            EXPECT_FALSE(file_exists(shared + "/d.sock")) << where;
            std::filesystem::remove(planted);
        }
    }
}

TEST_F(OwnFiles, PlantedFilesAreRefusedAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's files needs root";
    expect_plants_refused(0, kNobody);
}

TEST_F(OwnFiles, PlantedFilesAreRefusedAsAnotherUser)
{
    if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0)
        GTEST_SKIP() << "running the driver as another user needs root and setpriv";
    expect_plants_refused(kNobody, 0);
}

TEST_F(OwnFiles, ADriverTurnedAwayByTheLockTouchesNoLog)
{
    driver_test::DriverProcess first(shared + "/d.sock", shared + "/d.log");
    ASSERT_TRUE(first.ready()) << first.output();
    for (const char* command : {"run", "start"}) {
        const auto second = commdrv_as(::geteuid(), {command, "--socket", shared + "/d.sock", "--log",
                                                     shared + "/second.log"});
        const driver_test::BackgroundDriver started(second.output);
        EXPECT_EQ(second.status, 1) << command;
        EXPECT_NE(second.output.find("a driver is already running on"), std::string::npos) << second.output;
        EXPECT_FALSE(file_exists(shared + "/second.log")) << command;
    }
}

} // namespace
