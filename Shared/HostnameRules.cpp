/*
 * Defines the canonical form in which names are compared and the syntax a domain must have.
 * isValid canonicalises first, so neither case nor outer dots can make a name invalid.
 */
#include "HostnameRules.h"

#include <QStringList>

namespace {
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

QString HostnameRules::canonical(const QString& text)
{
    // Case is folded first, then dots are trimmed from both ends: "..Example.COM." becomes
    // "example.com", and a text of only dots becomes empty.
    QString h = text.toCaseFolded();
    qsizetype first = 0;
    qsizetype last = h.size();
    while (first < last && h.at(first) == u'.')
        ++first;
    while (last > first && h.at(last - 1) == u'.')
        --last;
    return h.mid(first, last - first);
}

bool HostnameRules::isValid(const QString& text)
{
    const QString h = canonical(text);
    // A name with no dot, such as "localhost", is refused before any label is examined.
    if (!h.contains(u'.') || h.contains(u' ') || h.size() > 253)
        return false;
    for (QChar c : h) {
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'.'))
            return false;
    }
    const QStringList labels = h.split(u'.', Qt::KeepEmptyParts);
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    }
    const QString& lastLabel = labels.last();
    if (lastLabel.size() < 2)
        return false;
    for (QChar c : lastLabel) {
        if (isAsciiLetter(c))
            return true;
    }
    return false;
}
