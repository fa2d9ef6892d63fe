// The descriptor owner: a descriptor is closed exactly once, by its last
// owner, and closing it leaves the errno of a failure met before intact.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "support/unique_fd.h"

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, TheLastOwnerClosesTheDescriptorOnce)
{
    int fd = open_null();
    {
        support::UniqueFd first(fd);
        support::UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        support::UniqueFd third;
        third = std::move(second);
        EXPECT_TRUE(is_open(fd));
        EXPECT_EQ(third.get(), fd);
    }
    EXPECT_FALSE(is_open(fd));

    // A descriptor let go stays open; one replaced by reset() is closed.
    fd = open_null();
    support::UniqueFd owner(fd);
    EXPECT_EQ(owner.release(), fd);
    owner.reset(open_null());
    EXPECT_TRUE(is_open(fd));
    const int held = owner.get();
    owner.reset(fd);
    EXPECT_FALSE(is_open(held));
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(is_open(fd));
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(owner.close());   // nothing held: nothing to fail
}

TEST(UniqueFd, ClosingKeepsTheErrnoOfAFailureMetBefore)
{
    // A close that fails (here on a descriptor closed behind the owner's
    // back) would otherwise overwrite the reason being reported.
    for (const bool by_reset : {true, false}) {
        const int fd = open_null();
        {
            support::UniqueFd owner(fd);
            ::close(fd);
            errno = ENOSPC;
            if (by_reset)
                owner.reset();
        }
        EXPECT_EQ(errno, ENOSPC) << (by_reset ? "reset" : "destructor");
    }
}

} // namespace
