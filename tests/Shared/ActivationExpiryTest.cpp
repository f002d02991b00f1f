/*
 * Checks that ActivationExpiry::reconcile clears at most one expired deadline per call from an
 * ActivationState and reports which one, using a table of before and after states. Each row is
 * reconciled against one fixed instant, and both the returned transition and the edited state are
 * compared. Going by the case names, the second, third and fourth state fields act as the pause,
 * lock and pending-unlock deadlines, and the last is the time of the last change.
 */
#include "Shared/ActivationExpiry.h"
#include "TestInstants.h"

#include <gtest/gtest.h>

namespace {

using Transition = ActivationExpiry::Transition;

TEST(ActivationExpiryTest, AppliesAtMostOneTransitionInOrder)
{
    // Every row is judged against this one instant, so "expired" means at or before it, and five
    // seconds either side is far enough to be unambiguous.
    const QDateTime now = utc("2026-03-02T01:00:00Z");
    const QDateTime past = now.addSecs(-5);
    const QDateTime future = now.addSecs(5);
    // A row with no transition must leave the state untouched, including its last-change time,
    // while any transition stamps that time with now.
    const struct
    {
        const char* name;
        ActivationState before;
        std::optional<Transition> transition;
        ActivationState after;
    } cases[] = {
        {"nothing set", {true, {}, {}, {}, past}, {}, {true, {}, {}, {}, past}},
        {"all in the future", {true, future, future, future, past}, {}, {true, future, future, future, past}},
        {"pending unlock and lock expired",
         {true, {}, past, past, past},
         Transition::PendingUnlockExpired,
         {false, {}, {}, {}, now}},
        {"pending unlock equal to now",
         {true, future, future, now, past},
         Transition::PendingUnlockExpired,
         {false, {}, {}, {}, now}},
        {"lock expired clears the pause too",
         {true, past, past, {}, past},
         Transition::LockExpired,
         {false, {}, {}, {}, now}},
        {"pause expired during a lock",
         {true, past, future, future, past},
         Transition::PauseExpired,
         {true, {}, future, future, now}},
        {"pause expired while off",
         {false, now, {}, {}, past},
         Transition::PauseExpired,
         {false, {}, {}, {}, now}},
    };
    // The rows fix a priority: an expired pending unlock wins over an expired lock, which wins
    // over an expired pause. An unlock that falls due switches the activation off and clears every
    // deadline even while a lock still lies ahead.
    for (const auto& c : cases) {
        ActivationState state = c.before;
        // The state is copied first because reconcile edits it in place.
        EXPECT_EQ(ActivationExpiry::reconcile(state, now), c.transition) << c.name;
        EXPECT_EQ(state, c.after) << c.name;
    }
}

} // namespace
