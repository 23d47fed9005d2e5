/*
 * Runs the shared teardown scenario on a downloads folder inside the test's own folders, then
 * judges its outcome and the log.
 */
#include "support/RequestTeardownScenario.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

TEST(RequestTeardown, ClosingWithAThousandRequestsInFlightEndsQuicklyAndCleanly)
{
    ScopedTestFolders folders;
    const auto downloads = folders.root().getChildFile("downloads");
    const auto outcome = runRequestTeardownScenario(downloads);

    // If the pools had been idle, the checks below would say nothing about requests in flight.
    EXPECT_TRUE(outcome.poolsBusy);
    EXPECT_LT(outcome.destructionMs, 3000.0);
    EXPECT_EQ(outcome.callbacksAfter, 0);
    EXPECT_TRUE(outcome.leftInDownloads.isEmpty()) << outcome.leftInDownloads.joinIntoString(", ");
    const auto log = ScopedTestFolders::readLog();
    EXPECT_FALSE(log.contains("abandoned")) << "every request stopped in time";
}
