#include "Shared/Result.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultTest, AValueIsHandedOutOnlyWhenThere)
{
    Result<QString> found(QStringLiteral("x"));
    EXPECT_EQ(found.value(), QStringLiteral("x"));
    EXPECT_EQ(found->size(), 1);

    const Result<QString> failed = Result<QString>::failure(QStringLiteral("disk on fire"));
    EXPECT_FALSE(failed);
    // Reading it anyway stops the program and names the failure, instead of reading nothing.
    EXPECT_DEATH((void)failed.value(), "disk on fire");
    EXPECT_DEATH((void)Result<int>().value(), "no result");
}

} // namespace
