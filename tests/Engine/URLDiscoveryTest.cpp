/*
 * Table-driven checks of four `URLDiscovery` functions. `normalizedURLCandidate` turns an
 * address-like text into an address. `hostname` takes the host out of an address.
 * `hostnameCandidate` cuts a host out of free text. `isValidHostname` judges a host name. Each
 * table runs through the same loop, and `expectedOf` turns a null expectation into `nullopt`.
 */
#include "Engine/URLDiscovery.h"

#include <gtest/gtest.h>

namespace {

// nullptr stands for "no result".
struct TextCase
{
    const char* input;
    const char* expected;
};

std::optional<QString> expectedOf(const TextCase& c)
{
    // For example, `{"", nullptr}` yields `nullopt`, while `{"example.com", "example.com"}` yields
    // that string.
    return c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt;
}

TEST(URLDiscoveryTest, NormalisesAddressLikeTexts)
{
    const TextCase cases[] = {
        {"  https://Example.com/a?b  ", "https://Example.com/a?b"},
        {"\n\thttp://example.com\n", "http://example.com"},
        {"example.com/path", "https://example.com"},
        {"Example.COM:8080", "https://example.com"},
        {"www.example.com/a?q=1#top", "https://www.example.com"},
        {"data:text/html,x", "data:text/html,x"},
        {" data:text/html;charset=utf-8,%3C ", "data:text/html;charset=utf-8,%3C"},
        {"about:blank", "about:blank"},
        {"data:image/png;base64,AAAA", nullptr},
        {"data:,example.com", nullptr},
        {"localhost:3000", nullptr},
        {"192.168.1.1", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"Search or enter address", nullptr},
        // A full address keeps its path, query and port.
        {"ftp://files.example.com:21/pub", "ftp://files.example.com:21/pub"},
        {"https://user:pw@example.com/x", "https://user:pw@example.com/x"},
        // "://" without a usable host falls back to cutting.
        {"https://", nullptr},
        {"chrome://settings", nullptr},
        {"about:blank#x", nullptr},
        {"ABOUT:BLANK", nullptr},
    };
    for (const TextCase& c : cases) {
        // The input is printed with a failure, since the optional values alone would not show
        // which case broke.
        EXPECT_EQ(URLDiscovery::normalizedURLCandidate(QString::fromUtf8(c.input)), expectedOf(c))
            << "input: \"" << c.input << "\"";
    }
}

TEST(URLDiscoveryTest, ExtractsTheHostOfAnAddress)
{
    const TextCase cases[] = {
        {"https://Shop.Example.com./x", "shop.example.com"},
        {"  https://example.com/a?b=1#c  ", "example.com"},
        {"http://user:pw@news.example.com:8080/x", "news.example.com"},
        {"//cdn.example.com/lib.js", "cdn.example.com"},
        {"ftp://files.example.org", "files.example.org"},
        {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        // No authority: the text is cut instead.
        {"example.com/path", "example.com"},
        {"Example.COM:8080", "example.com"},
        {"mailto:someone@example.com", nullptr},
        // Percent-encoded and non-ASCII hosts are left as they are, and fail.
        {"https://exa%6Dple.com/", nullptr},
        {"https://bücher.example/", nullptr},
        {"https://[::1]:8080/", nullptr},
        {"https://192.168.1.1/", nullptr},
        {"http://localhost:3000/", nullptr},
        {"https://", nullptr},
        {"file:///etc/hosts", nullptr},
        // Not an RFC 3986 reference (a space), so the cut finds the name after the scheme.
        {"https://example.com/a b", "example.com"},
        {"https://ex ample.com/", nullptr},
        {"", nullptr},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(URLDiscovery::hostname(QString::fromUtf8(c.input)), expectedOf(c))
            << "input: \"" << c.input << "\"";
    }
}

TEST(URLDiscoveryTest, CutsAHostOutOfAText)
{
    const TextCase cases[] = {
        {"example.com", "example.com"},
        {" Example.com:443 ", "example.com"},
        {"example.com:", "example.com"},
        {"https://example.com/a/b?c#d", "example.com"},
        {"example.com?q=1", "example.com"},
        {"example.com#top", "example.com"},
        {"//example.com//x", "example.com"},
        // Schemes are removed wherever they stand, case-sensitively.
        {"view-source:https://example.com", nullptr},
        {"xhttps://example.com", "xexample.com"},
        {"HTTPS://example.com", nullptr},
        // A non-numeric port stays, and ":" is not allowed in a host.
        {"user.example.com:abc", nullptr},
        {"[2001:db8::1]:443", nullptr},
        {"example.com.:80", "example.com"},
        // Nothing but separators: the whole text is judged.
        {"///", nullptr},
        {"?#", nullptr},
        {"localhost", nullptr},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(URLDiscovery::hostnameCandidate(QString::fromUtf8(c.input)), expectedOf(c))
            << "input: \"" << c.input << "\"";
    }
}

TEST(URLDiscoveryTest, ValidatesHostNames)
{
    struct Case
    {
        QString host;
        bool valid;
    };
    // Labels run from 1 to 63 ASCII letters, digits or hyphens, with no hyphen at either end and
    // no empty label inside. A dot at either end is accepted. "a.c" and "a.12" fail, while "c3d"
    // passes as a last label.
    const Case cases[] = {
        {QStringLiteral("xn--bcher-kva.example"), true},
        {QStringLiteral("a.b.co"), true},
        {QStringLiteral(".Example.COM."), true},
        {QStringLiteral("a1.b2.c3d"), true},
        {QStringLiteral("a..b.com"), false},
        {QStringLiteral("-a.com"), false},
        {QStringLiteral("a-.com"), false},
        {QStringLiteral("a.c"), false},
        {QStringLiteral("a.12"), false},
        {QStringLiteral("localhost"), false},
        {QStringLiteral("ex ample.com"), false},
        {QStringLiteral("ex_ample.com"), false},
        {QStringLiteral("bücher.example"), false},
        {QString(63, u'a') + QStringLiteral(".com"), true},
        {QString(64, u'a') + QStringLiteral(".com"), false},
        // 253 characters pass, 254 do not.
        {QString(61, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(63, u'd'),
         true},
        {QString(62, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(63, u'd'),
         false},
        {QString(), false},
    };
    // The host is printed with a failure, since the long generated names cannot be told apart from
    // the bool alone.
    for (const Case& c : cases)
        EXPECT_EQ(URLDiscovery::isValidHostname(c.host), c.valid) << c.host.toStdString();
}

} // namespace
