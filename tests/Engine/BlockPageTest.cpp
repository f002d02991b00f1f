/*
 * Checks the block page. `blockPageURL` packs a fixed HTML document into a UTF-8 `data:` address,
 * and `document` and `htmlEscaped` build the page and escape its parts. The tests decode that
 * address as a browser would, then check four things: the whole page, the escaping of inserted
 * text, which characters may stand bare in the address, and how an overlong address is cut short.
 */
#include "Engine/BlockPage.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Every address under test starts with this prefix, and the percent-encoded page follows it.
const QString kDataPrefix = QStringLiteral("data:text/html;charset=utf-8,");

// The page as the user's browser decodes it.
QString decoded(const QString& blockPageURL)
{
    // Strips the prefix and undoes the percent-encoding, so "%3C" turns back into "<". `toLatin1`
    // loses nothing here only because the encoded part is pure ASCII.
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(blockPageURL.mid(kDataPrefix.size()).toLatin1()));
}

TEST(BlockPageTest, PacksTheTwelveLineDocumentIntoADataAddress)
{
    const QString url =
        BlockPage::blockPageURL(QStringLiteral("https://example.com/a?b=1"), QStringLiteral("example.com"));

    ASSERT_TRUE(url.startsWith(kDataPrefix));
    const QString encoded = url.mid(kDataPrefix.size());
    EXPECT_TRUE(
        encoded.startsWith(QStringLiteral("%3C!doctype%20html%3E%0A%3Chtml%20lang=%22zh-CN%22%3E%0A")));
    // The '#' of each colour must appear as %23.
    EXPECT_TRUE(encoded.contains(QStringLiteral("background:%23f3efe7;color:%231f2933;")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("https://example.com/a?b=1")));
    // One token: nothing a browser would end the address at.
    for (const QChar c : encoded) {
        // Letters, digits and the listed marks may stand bare. A '#', a space, a quote or an angle
        // bracket must appear as %XX, or a browser would end the address or start a fragment at
        // it.
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || QStringLiteral("-._~!$&'()*+,;=:@/?%").contains(c);
        ASSERT_TRUE(allowed) << "unencoded character " << QString(c).toStdString();
    }
    // Hex digits are upper case.
    EXPECT_TRUE(encoded.contains(QStringLiteral("%E5%B7%B2%E8%A2%AB%20Tarnwall%20%E5%B1%8F%E8%94%BD")));

    const QString expected = QStringLiteral(
        "<!doctype html>\n"
        "<html lang=\"zh-CN\">\n"
        "<meta charset=\"utf-8\">\n"
        "<title>已被 Tarnwall 屏蔽</title>\n"
        "<body "
        "style=\"font-family:-apple-system,BlinkMacSystemFont,sans-serif;display:grid;place-items:center;"
        "min-height:100vh;background:#f3efe7;color:#1f2933;\">\n"
        "<main style=\"max-width:720px;padding:48px;border-radius:28px;background:white;"
        "box-shadow:0 24px 80px rgba(0,0,0,.12);\">\n"
        "<h1 style=\"font-size:42px;margin:0 0 16px;\">已被 Tarnwall 屏蔽</h1>\n"
        "<p style=\"font-size:20px;line-height:1.6;\">当前网址命中规则：<strong>example.com</strong></p>\n"
        "<p style=\"color:#667085;word-break:break-all;\">https://example.com/a?b=1</p>\n"
        "</main>\n"
        "</body>\n"
        "</html>");
    // Decoding must give back exactly the twelve-line page. The address and the matched domain go
    // in unchanged, since neither holds a character that needs escaping.
    EXPECT_EQ(decoded(url), expected);
}

TEST(BlockPageTest, EscapesInsertedTextsForHtml)
{
    // The address comes from the browser or from page content; it must not add markup.
    const QString url = BlockPage::blockPageURL(
        QStringLiteral("https://evil.example/?q=</p><script>alert(\"x\")</script>&a='1'"),
        QStringLiteral("<b>evil.example</b>"));
    const QString page = decoded(url);

    // Both inserted texts are escaped: the matched domain inside `<strong>`, and the address in
    // the last paragraph.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>&lt;b&gt;evil.example&lt;/b&gt;</strong>")));
    EXPECT_TRUE(page.contains(
        QStringLiteral(">https://evil.example/?q=&lt;/p&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/"
                       "script&gt;&amp;a=&#39;1&#39;</p>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    // The page's own tags, from the doctype to `</html>`, hold 18 '<'. Any inserted '<' left
    // unescaped would raise this count.
    EXPECT_EQ(page.count(u'<'), 18) << "only the page's own tags";

    // "&" of the escapes needs no percent-encoding, "#" does.
    EXPECT_TRUE(url.contains(QStringLiteral("&amp;a=&%2339;1&%2339;")));
    EXPECT_EQ(BlockPage::htmlEscaped(QStringLiteral("a&b<c>d\"e'f")),
              QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&#39;f"));
}

} // namespace

TEST(BlockPageTest, ShowsTheStartOfAnAddressTooLongToRepeat)
{
    // A browser takes an address of up to 2 MB; a page that repeated it whole would be refused.
    const QString address = QStringLiteral("https://blocked.test/?q=") + QString(2 * 1024 * 1024, u'a');
    const QString document = BlockPage::document(address, QStringLiteral("blocked.test"));
    // The repeated address stops after 2000 characters, and an ellipsis stands before the closing
    // tag.
    EXPECT_TRUE(document.contains(address.left(2000) + QStringLiteral("…</p>")));
    EXPECT_FALSE(document.contains(address.left(2001)));
    // Because of the cut, the whole data address stays under 20000 characters, though the input is
    // over two million.
    EXPECT_LT(BlockPage::blockPageURL(address, QStringLiteral("blocked.test")).size(), 20000);

    // Never half of a character.
    const QString astral = QString(1999, u'a') + QStringLiteral("😀") + QString(10, u'b');
    // The emoji is a surrogate pair at positions 1999 and 2000, so a cut at 2000 would split it.
    // The expected text ends after the 1999 'a's, which shows the cut steps back before the pair.
    EXPECT_TRUE(BlockPage::document(astral, QStringLiteral("x.test"))
                    .contains(QString(1999, u'a') + QStringLiteral("…")));
}
