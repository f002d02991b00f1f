/*
 * Checks the interception patterns that DevToolsNavigationGuard::fetchPatterns builds from blocked
 * sites by matching them the way the browser does. matchesAny turns each urlPattern into an
 * anchored regular expression. One test runs addresses that must or must not be held through those
 * patterns; the other covers the two limits, an empty site list and a list one longer than
 * kMaxRulesWithOwnPatterns.
 */
#include "Platform/linux/DevToolsNavigationGuard.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Each site gets a fresh random id and an empty last field, and covers its subdomains unless told
// otherwise.
BlockedSite site(const QString& domain, bool includesSubdomains = true)
{
    return BlockedSite{QUuid::createUuid(), domain, includesSubdomains, {}};
}

// The browser's pattern language: "*" any run, "?" one character, the whole address.
bool matchesAny(const QJsonArray& patterns, const QString& url)
{
    for (const QJsonValue& entry : patterns) {
        QString expression =
            QRegularExpression::escape(entry.toObject().value(QStringLiteral("urlPattern")).toString());
        expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"))
            .replace(QStringLiteral("\\?"), QStringLiteral("."));
        // Anchored, so a pattern must cover the whole address and not just a part of it.
        if (QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(url).hasMatch())
            return true;
    }
    return false;
}

TEST(DevToolsNavigationGuardPatterns, HoldEveryAddressOfTheWatchedHostsAndLittleElse)
{
    // Three kinds of name: an uppercase one with a trailing dot must still catch the lowercase
    // address, the exact site only its own host, and the non-ASCII name its encoded form.
    const QJsonArray patterns = DevToolsNavigationGuard::fetchPatterns(
        {site(QStringLiteral("Blocked.test.")), site(QStringLiteral("exact.test"), false),
         site(QStringLiteral("bücher.test"))});
    // Every kind of request: a prefetch or an image must not reach a blocked host either.
    for (const QJsonValue& entry : patterns) {
        EXPECT_FALSE(entry.toObject().contains(QStringLiteral("resourceType")));
        EXPECT_EQ(entry.toObject().value(QStringLiteral("requestStage")).toString(),
                  QStringLiteral("Request"));
    }
    struct Case
    {
        const char* url;
        bool isHeld;
    };
    // The last three must stay open: the blocked name as the left part of another host, or
    // appearing only in the query.
    const Case cases[] = {
        {"http://blocked.test/", true},
        {"https://news.blocked.test/a?b=1", true},
        {"http://blocked.test:8080/", true},
        {"http://blocked.test./", true},
        {"http://user:pw@blocked.test/", true},
        {"https://exact.test/x", true},
        // The browser's own form of an international name.
        {"https://xn--bcher-kva.test/", true},
        {"https://allowed.test/", false},
        {"https://blocked.test.allowed.test/", false},
        {"https://allowed.test/?q=blocked.test", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesAny(patterns, QString::fromUtf8(c.url)), c.isHeld) << c.url;
}

TEST(DevToolsNavigationGuardPatterns, NothingWatchedHoldsNothingAndALongListHoldsEveryDocument)
{
    // Still a pattern, so that interception stays on for the pages that load meanwhile.
    const QJsonArray none = DevToolsNavigationGuard::fetchPatterns({});
    EXPECT_FALSE(none.isEmpty());
    for (const char* url : {"http://blocked.test/", "https://allowed.test/a?b=invalid", "about:blank",
                            "http://127.0.0.1:8080/", "http://invalid/"})
        EXPECT_FALSE(matchesAny(none, QString::fromUtf8(url))) << url;

    QList<BlockedSite> many;
    // Runs to kMaxRulesWithOwnPatterns inclusive, which gives one site more than the limit and
    // collapses to a single catch-all pattern.
    for (qsizetype i = 0; i <= DevToolsNavigationGuard::kMaxRulesWithOwnPatterns; ++i)
        many.append(site(QStringLiteral("site") + QString::number(i) + QStringLiteral(".test")));
    const QJsonArray patterns = DevToolsNavigationGuard::fetchPatterns(many);
    ASSERT_EQ(patterns.size(), 1);
    EXPECT_EQ(patterns.first().toObject().value(QStringLiteral("urlPattern")).toString(),
              QStringLiteral("*"));
    many.removeLast();
    // At exactly the limit, each site still gets four patterns of its own.
    EXPECT_EQ(DevToolsNavigationGuard::fetchPatterns(many).size(), 4 * many.size());
}

} // namespace
