#include "BlockPage.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// The page's markup; its words come from the translation.
const QString kStart =
    QStringLiteral("<!doctype html>\n"
                   "<html lang=\"%1\">\n"
                   "<meta charset=\"utf-8\">\n"
                   "<title>%2</title>\n"
                   "<body style=\"font-family:-apple-system,BlinkMacSystemFont,sans-serif;display:grid;"
                   "place-items:center;min-height:100vh;background:#f3efe7;color:#1f2933;\">\n"
                   "<main style=\"max-width:720px;padding:48px;border-radius:28px;background:white;"
                   "box-shadow:0 24px 80px rgba(0,0,0,.12);\">\n"
                   "<h1 style=\"font-size:42px;margin:0 0 16px;\">%2</h1>\n"
                   "<p style=\"font-size:20px;line-height:1.6;\">");
const QString kBetween = QStringLiteral("</p>\n"
                                        "<p style=\"color:#667085;word-break:break-all;\">");
const QString kAfterAddress = QStringLiteral("</p>\n"
                                             "</main>\n"
                                             "</body>\n"
                                             "</html>");

// The page shows at most this much of the blocked address: a browser takes addresses of
// megabytes, but not a block page that repeats one, and nobody reads past the start.
constexpr qsizetype kMaxShownAddress = 2000;

QString shownAddress(const QString& address)
{
    if (address.size() <= kMaxShownAddress)
        return address;
    qsizetype end = kMaxShownAddress;
    // Never half of a character.
    if (address.at(end - 1).isHighSurrogate())
        --end;
    return address.left(end) + QStringLiteral("…");
}

// Besides letters, digits and "-._~", the characters a URI query may carry unencoded.
const QByteArray kQueryCharacters = QByteArrayLiteral("!$&'()*+,;=:@/?");

} // namespace

QString BlockPage::htmlEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString BlockPage::document(const QString& blocked, const QString& matchedDomain)
{
    // Both values come from the browser or from page content, so they are escaped: a crafted
    // address must not add markup or script to the page.
    // The translation's words are escaped too, so that no language can break the markup.
    const QString language =
        htmlEscaped(QCoreApplication::translate("BlockPage", "zh-CN", "the page's language tag"));
    const QString title = htmlEscaped(QCoreApplication::translate("BlockPage", "已被 Tarnwall 屏蔽"));
    const QString rule =
        htmlEscaped(QCoreApplication::translate("BlockPage", "当前网址命中规则：%1"))
            .arg(QStringLiteral("<strong>") + htmlEscaped(matchedDomain) + QStringLiteral("</strong>"));
    return kStart.arg(language, title) + rule + kBetween + htmlEscaped(shownAddress(blocked)) + kAfterAddress;
}

QString BlockPage::blockPageURL(const QString& blocked, const QString& matchedDomain)
{
    const QByteArray encoded = document(blocked, matchedDomain).toUtf8().toPercentEncoding(kQueryCharacters);
    return QStringLiteral("data:text/html;charset=utf-8,") + QString::fromLatin1(encoded);
}
