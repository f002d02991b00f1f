/*
 * Tests the reconnect backoff as a timeline of attempts in milliseconds, each made at the earliest
 * moment the previous failure allows. Failures double the wait from 100 up to a 5000 cap, and a
 * connection resets the wait only if a minute passes before the next failure.
 */
#include "Platform/linux/ReconnectBackoff.h"

#include <gtest/gtest.h>

namespace {

TEST(ReconnectBackoff, DoublesUpToItsCeilingAndStartsAfreshAfterAHealthyMinute)
{
    ReconnectBackoff backoff;
    EXPECT_TRUE(backoff.mayTry(0));

    struct Step
    {
        const char* what;
        qint64 at;
        bool connects; // else fails
        qint64 wait;   // the wait a failure gives
    };
    // Each step's time is the previous time plus its wait: 3100 + 3200 gives 6300, where doubling
    // would give 6400 but the cap holds the wait at 5000; 31300 + 60000 gives 91300, the minute
    // that resets the wait.
    const Step steps[] = {
        {"first failure", 0, false, 100},
        {"second", 100, false, 200},
        {"third", 300, false, 400},
        {"fourth", 700, false, 800},
        {"fifth", 1500, false, 1600},
        {"sixth", 3100, false, 3200},
        {"at the ceiling", 6300, false, 5000},
        {"still at the ceiling", 11300, false, 5000},
        {"a connection", 16300, true, 0},
        {"that dropped after ten seconds keeps the count", 26300, false, 5000},
        {"another connection", 31300, true, 0},
        {"that lasted a minute starts it afresh", 91300, false, 100},
        {"and it grows again", 91400, false, 200},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(backoff.mayTry(step.at));
        if (step.connects) {
            backoff.connected(step.at);
            continue;
        }
        // mayTry must stay false until one millisecond before the wait ends and turn true exactly
        // at its end.
        EXPECT_EQ(backoff.failed(step.at).count(), step.wait);
        EXPECT_FALSE(backoff.mayTry(step.at + step.wait - 1));
        EXPECT_TRUE(backoff.mayTry(step.at + step.wait));
    }
}

} // namespace
