#include "URLDiscovery.h"

#include "Shared/HostnameRules.h"

#include <QStringList>

#include <uriparser/Uri.h>

namespace {

const QString kHtmlDataPrefix = QStringLiteral("data:text/html");
const QString kBlankPage = QStringLiteral("about:blank");

// The host component of an RFC 3986 URI reference, if the text is one and has an authority.
std::optional<QString> parsedHost(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&uri, utf8.constBegin(), utf8.constEnd(), &errorPosition) != URI_SUCCESS)
        return std::nullopt; // the parser has released what it allocated
    std::optional<QString> host;
    if (uri.hostText.first != nullptr) {
        host = QString::fromUtf8(uri.hostText.first, uri.hostText.afterLast - uri.hostText.first);
    }
    uriFreeUriMembersA(&uri);
    return host;
}

// The first piece left after splitting at the separator and dropping empty pieces.
std::optional<QString> firstPiece(const QString& text, QChar separator)
{
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

bool isNumeric(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (!QChar::isNumber(codePoint))
            return false;
    }
    return true;
}

} // namespace

bool URLDiscovery::isValidHostname(const QString& text)
{
    return HostnameRules::isValid(text);
}

std::optional<QString> URLDiscovery::hostnameCandidate(const QString& text)
{
    QString stripped = text.trimmed();
    stripped.remove(QStringLiteral("https://"));
    stripped.remove(QStringLiteral("http://"));

    // A text of nothing but separators is judged whole, and fails validation below.
    QString host = stripped;
    if (const auto path = firstPiece(stripped, u'/')) {
        if (const auto query = firstPiece(*path, u'?')) {
            if (const auto fragment = firstPiece(*query, u'#'))
                host = *fragment;
        }
    }

    // A bracketed address literal keeps its colons.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0 && isNumeric(QStringView(host).sliced(colon + 1)) && !host.contains(u'['))
        host.truncate(colon);

    if (!isValidHostname(host))
        return std::nullopt;
    return HostnameRules::canonical(host);
}

std::optional<QString> URLDiscovery::hostname(const QString& urlLike)
{
    const QString text = urlLike.trimmed();
    if (const auto host = parsedHost(text); host && isValidHostname(*host))
        return HostnameRules::canonical(*host);
    return hostnameCandidate(text);
}

std::optional<QString> URLDiscovery::normalizedURLCandidate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(kHtmlDataPrefix) || trimmed == kBlankPage)
        return trimmed;
    // Images and other data pages name no site.
    if (trimmed.startsWith(QStringLiteral("data:")))
        return std::nullopt;
    if (trimmed.contains(QStringLiteral("://")) && hostname(trimmed))
        return trimmed;
    if (const auto host = hostnameCandidate(trimmed))
        return QStringLiteral("https://") + *host;
    return std::nullopt;
}
