/*
 * Strips typed text down to its host in a fixed order, then canonicalises it, converts it to ASCII
 * and validates it, returning empty when no valid name is left.
 */
#include "DomainNormalizer.h"

#include "HostnameRules.h"

#include <QRegularExpression>
#include <QUrl>

QString DomainNormalizer::normalize(const QString& input)
{
    QString text = input.trimmed();

    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    text.remove(scheme);
    if (text.startsWith(QStringLiteral("//")))
        text.remove(0, 2);

    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        text.truncate(end);
    const qsizetype at = text.lastIndexOf(u'@');
    if (at >= 0)
        text.remove(0, at + 1);

    static const QRegularExpression port(QStringLiteral(":[0-9]*$"));
    text.remove(port);

    if (text.startsWith(QStringLiteral("*.")))
        text.remove(0, 2);
    text = HostnameRules::canonical(text);
    if (text.startsWith(QStringLiteral("www.")))
        text.remove(0, 4);
    if (text.isEmpty())
        return {};

    // Internationalised names are stored in their ASCII (punycode) form.
    const QString ascii = QString::fromLatin1(QUrl::toAce(text, QUrl::AceProcessingOption{}));
    if (ascii.isEmpty() || !HostnameRules::isValid(ascii))
        return {};
    return HostnameRules::canonical(ascii);
}
