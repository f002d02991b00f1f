#include "DevToolsActivePort.h"

#include <QList>

namespace {
// Enough of a bad line to recognise it in a log, without control characters.
QString quoted(const QByteArray& line)
{
    QString shown;
    for (char c : line.left(40))
        shown += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
    if (line.size() > 40)
        shown += QStringLiteral("...");
    return u'"' + shown + u'"';
}

bool isPathCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_';
}
} // namespace

bool DevToolsActivePort::isBrowserPath(QStringView path)
{
    static const QString prefix = QStringLiteral("/devtools/browser/");
    if (!path.startsWith(prefix))
        return false;
    const QStringView identifier = path.mid(prefix.size());
    if (identifier.isEmpty() || identifier.size() > 128)
        return false;
    for (QChar c : identifier) {
        if (!isPathCharacter(c))
            return false;
    }
    return true;
}

Result<DevToolsEndpoint> DevToolsActivePort::parse(const QByteArray& contents)
{
    using R = Result<DevToolsEndpoint>;
    if (contents.size() > kMaxFileSize)
        return R::failure(QStringLiteral("DevToolsActivePort is larger than any the browser writes"));

    QList<QByteArray> lines = contents.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The browser writes the port first and the path after it; a file caught half-written has
    // only the first line.
    if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty())
        return R::failure(QStringLiteral("DevToolsActivePort is incomplete"));

    const QByteArray& portLine = lines[0];
    bool isNumber = portLine.size() <= 5;
    for (char c : portLine)
        isNumber = isNumber && c >= '0' && c <= '9';
    const uint port = isNumber ? portLine.toUInt() : 0;
    if (port == 0 || port > 65535)
        return R::failure(QStringLiteral("DevToolsActivePort names no valid port: ") + quoted(portLine));

    const QString path = QString::fromLatin1(lines[1]);
    if (!isBrowserPath(path))
        return R::failure(QStringLiteral("DevToolsActivePort names no browser WebSocket path: ") +
                          quoted(lines[1]));
    // Later lines, if a browser ever adds any, are not ours to judge.
    return DevToolsEndpoint{static_cast<quint16>(port), path};
}
