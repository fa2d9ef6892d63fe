/*
 * Pins down the fixed form of the log's date line and how the log file grows between runs. The
 * date tests share a fixture that sets the process-wide time zone to UTC before each test and puts
 * the old one back afterwards, so the expected strings hold on any machine. The log test needs no
 * zone and works in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "bag/runtime/log.h"
#include "test_support.h"

namespace {

class DateText : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        // An unset TZ and an empty one both leave saved_ empty, so only had_ tells TearDown
        // whether to restore or unset.
        had_ = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    static std::time_t utc(int y, int mo, int d, int h, int mi, int s)
    {
        std::tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        return ::timegm(&t);
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST_F(DateText, HasLeadingZerosAndALineEnd)
{
    EXPECT_EQ(bag::date_text(utc(2026, 3, 5, 4, 5, 6)), "Thu Mar 05 04:05:06 2026\n");
    EXPECT_EQ(bag::date_text(utc(1999, 12, 31, 23, 59, 59)), "Fri Dec 31 23:59:59 1999\n");
    EXPECT_EQ(bag::date_text(utc(2026, 3, 5, 4, 5, 6)).size(), 25U);
}

TEST(OpenLog, AppendsInTheGivenDirectory)
{
    testing_support::TempDir dir;
    for (int run = 0; run < 2; ++run) {
        bag::OutFile log = bag::open_log(dir.str() + "/", "tool.log");
        ASSERT_TRUE(log.is_open());
        log.write("run\n");
        ASSERT_TRUE(log.close());
    }
    // Two lines show that the second open kept the first run's text, and each LF written reached
    // the disk as CR LF.
    EXPECT_EQ(testing_support::read_file(dir / "tool.log"), "run\r\nrun\r\n");
}

} // namespace
