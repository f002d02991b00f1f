/*
 * Table tests for the domain helpers. They check how user input becomes a domain, when a host
 * matches a rule, which host names count as valid, and the order of the summary of a rule list.
 */
#include "Shared/BlockedSite.h"
#include "Shared/DomainMatcher.h"
#include "Shared/DomainNormalizer.h"
#include "Shared/HostnameRules.h"
#include "Shared/RuleList.h"

#include <gtest/gtest.h>

namespace {

struct NormalizeCase
{
    const char* input;
    const char* expected;
};

TEST(DomainNormalizerTest, TurnsUserInputIntoADomain)
{
    const NormalizeCase cases[] = {
        {"example.com", "example.com"},
        {"  Example.COM \n", "example.com"},
        {"https://www.Example.com/path?q=1#top", "example.com"},
        {"http://user:pw@news.example.com:8080/x", "news.example.com"},
        {"www.example.com", "example.com"},
        {"www.www.example.com", "www.example.com"},
        {"*.example.com", "example.com"},
        {"*.www.example.com", "example.com"},
        {"example.com.", "example.com"},
        {"example.com:443", "example.com"},
        {"//cdn.example.com/lib.js", "cdn.example.com"},
        {"bücher.example", "xn--bcher-kva.example"},
        {"xn--bcher-kva.example", "xn--bcher-kva.example"},
        {"", ""},
        {"   ", ""},
        {"localhost", ""},
        {"192.168.1.1", ""},
        {"exa mple.com", ""},
        {"a..b.com", ""},
        {"-a.com", ""},
        {"https://", ""},
        {"www.", ""},
    };
    for (const NormalizeCase& c : cases) {
        EXPECT_EQ(DomainNormalizer::normalize(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << "input: \"" << c.input << "\"";
    }
}

struct MatchCase
{
    const char* host;
    const char* domain;
    bool includesSubdomains;
    bool expected;
};

TEST(DomainMatcherTest, MatchesTheDomainAndOptionallyItsSubdomains)
{
    // Subdomains match only across a whole label, so notexample.com and example.com.evil.net are
    // refused. Leading and trailing dots and case are ignored on both sides, and an empty host or
    // domain never matches.
    const MatchCase cases[] = {
        {"example.com", "example.com", false, true},
        {"EXAMPLE.com", "example.COM", false, true},
        {"example.com.", "example.com", false, true},
        {"example.com", "example.com.", true, true},
        {"www.example.com", "example.com", true, true},
        {"a.b.example.com", "example.com", true, true},
        {"www.example.com", "example.com", false, false},
        {"notexample.com", "example.com", true, false},
        {"example.com.evil.net", "example.com", true, false},
        {"example.co", "example.com", true, false},
        {"com", "example.com", true, false},
        {".example.com", "example.com", true, true},
        // Compared in the one canonical form the index and the browsers' patterns use too.
        {".example.com", "example.com", false, true},
        {"example.com..", ".EXAMPLE.com", false, true},
        {"", "example.com", true, false},
        {"example.com", "", true, false},
    };
    for (const MatchCase& c : cases) {
        const BlockedSite rule{QUuid::createUuid(), QString::fromUtf8(c.domain), c.includesSubdomains, {}};
        EXPECT_EQ(DomainMatcher::matches(QString::fromUtf8(c.host), rule), c.expected)
            << c.host << " vs " << c.domain << (c.includesSubdomains ? " (with subdomains)" : "");
    }
}

TEST(HostnameRulesTest, AcceptsOnlyAsciiHostNames)
{
    // A 63-character label is accepted and one of 64 is refused.
    const QString label63(63, u'a');
    // The parts add up to 63+1+63+1+63+1+58+4 = 254 characters, which the ASSERT confirms; that
    // length is refused.
    const QString long254 = QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' +
                            QString(58, u'd') + QStringLiteral(".com");
    ASSERT_EQ(long254.size(), 254);
    // Leading and trailing dots are allowed. A one-letter top label, an all-numeric address,
    // non-ASCII letters, an underscore, spaces and a hyphen at either edge of a label are refused,
    // while a top label like "1b" is accepted.
    const struct
    {
        QString host;
        bool valid;
    } cases[] = {
        {QStringLiteral("a.b.co"), true},           {QStringLiteral("xn--bcher-kva.example"), true},
        {QStringLiteral("..Example.COM.."), true},  {label63 + QStringLiteral(".com"), true},
        {label63 + QStringLiteral("a.com"), false}, {long254, false},
        {QStringLiteral("a..b.com"), false},        {QStringLiteral("-a.com"), false},
        {QStringLiteral("a-.com"), false},          {QStringLiteral("a.c"), false},
        {QStringLiteral("ex ample.com"), false},    {QStringLiteral("example"), false},
        {QStringLiteral("192.168.1.1"), false},     {QStringLiteral("a.1b"), true},
        {QStringLiteral("bücher.example"), false},  {QStringLiteral("under_score.com"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostnameRules::isValid(c.host), c.valid) << c.host.toStdString();
}

TEST(RuleListTest, SummaryListsDomainsInCodePointOrder)
{
    // U+FF41 is one UTF-16 unit, U+1D5BA two starting with a surrogate: by units the second
    // would come first.
    const QList<BlockedSite> rules = {
        {QUuid(), QString::fromUtf8("\xf0\x9d\x96\xba.test"), false, {}},
        {QUuid(), QString::fromUtf8("\xef\xbd\x81.test"), false, {}},
        {QUuid(), QStringLiteral("b.test"), false, {}},
        {QUuid(), QStringLiteral("a.test"), false, {}},
    };
    // The input lists b.test before a.test, so the result must come from sorting, joined with ",
    // ".
    EXPECT_EQ(RuleList::sortedDomains(rules),
              QString::fromUtf8("a.test, b.test, \xef\xbd\x81.test, \xf0\x9d\x96\xba.test"));
}

} // namespace
