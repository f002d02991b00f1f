/*
 * Checks DomainIndex against its definition, the first rule in list order that
 * DomainMatcher::matches accepts for a host. One test compares the two on many random rule lists
 * and hosts, built from a few labels so that they overlap. Another pins the order rule with named
 * domains.
 */
#include "Shared/DomainIndex.h"
#include "Shared/DomainMatcher.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// The definition: the first rule, in order, that the matcher accepts.
std::optional<qsizetype> linearFirstMatch(const QList<BlockedSite>& rules, const QString& host)
{
    // Scans every rule in order, returning the first index that matches, or nullopt when none
    // does.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (DomainMatcher::matches(host, rules.at(i)))
            return i;
    }
    return std::nullopt;
}

// Names built from few labels, so that rules and hosts often overlap, with the shapes that
// trip matchers: case, trailing and leading dots, empty labels, look-alike suffixes.
QString randomName(std::mt19937& random)
{
    // Mixed case, the punycode label, "notex" next to "ex", and the empty string, which yields
    // empty labels such as "a..b", give the shapes matchers get wrong.
    static const QStringList labels = {
        QStringLiteral("a"),        QStringLiteral("b"),   QStringLiteral("ex"),
        QStringLiteral("EX"),       QStringLiteral("com"), QStringLiteral("notex"),
        QStringLiteral("xn--p1ai"), QStringLiteral("Com"), QString()};
    // One to four labels are joined with dots, and each of a leading and a trailing dot is added
    // one time in eight.
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> pick(0, int(labels.size()) - 1);
    std::uniform_int_distribution<int> oneIn(0, 7);
    QStringList parts;
    for (int i = count(random); i > 0; --i)
        parts.append(labels.at(pick(random)));
    QString name = parts.join(u'.');
    if (oneIn(random) == 0)
        name.append(u'.');
    if (oneIn(random) == 0)
        name.prepend(u'.');
    return name;
}

TEST(DomainIndexTest, AgreesWithTheMatcherOnRandomRulesAndHosts)
{
    // A fixed seed makes any failure repeat with the same round and host.
    std::mt19937 random(20261212);
    // Zero rules is included, so an empty index must also answer nullopt.
    std::uniform_int_distribution<int> ruleCount(0, 12);
    std::bernoulli_distribution coin(0.5);
    int matches = 0;
    for (int round = 0; round < 400; ++round) {
        QList<BlockedSite> rules;
        for (int i = ruleCount(random); i > 0; --i)
            rules.append({QUuid(), randomName(random), coin(random), {}});
        // The index is built once per round and then probed 100 times against the same rules.
        const DomainIndex index(rules);
        for (int probe = 0; probe < 100; ++probe) {
            const QString host = randomName(random);
            const auto expected = linearFirstMatch(rules, host);
            ASSERT_EQ(index.firstMatch(host), expected)
                << "host \"" << host.toStdString() << "\", round " << round;
            matches += expected.has_value();
        }
    }
    // The generator must exercise both answers for the comparison to mean anything.
    EXPECT_GT(matches, 1000);
    EXPECT_LT(matches, 39000);
}

TEST(DomainIndexTest, FirstRuleInOrderWins)
{
    // Rule 0 matches its exact name only. Rule 1 also covers subdomains. Rule 2 duplicates rule
    // 0's domain with subdomains.
    const QList<BlockedSite> rules = {
        {QUuid(), QStringLiteral("news.example.com"), false, {}},
        {QUuid(), QStringLiteral("example.com"), true, {}},
        {QUuid(), QStringLiteral("news.example.com"), true, {}},
    };
    const DomainIndex index(rules);
    EXPECT_EQ(index.firstMatch(QStringLiteral("news.example.com")), 0);
    // a.news.example.com is not rule 0's exact name, so the earliest rule covering it is rule 1,
    // not rule 2.
    EXPECT_EQ(index.firstMatch(QStringLiteral("a.news.example.com")), 1);
    // Case and the trailing dot are ignored, so rule 0 still wins.
    EXPECT_EQ(index.firstMatch(QStringLiteral("NEWS.Example.com.")), 0);
    EXPECT_EQ(index.firstMatch(QStringLiteral("example.org")), std::nullopt);
}

} // namespace
