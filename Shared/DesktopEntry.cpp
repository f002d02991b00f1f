/*
 * Parses desktop entry files. parse collects the keys of the [Desktop Entry] group, picks a name
 * by preferred locale, undoes string escapes and hands Exec to splitExec. splitExec breaks the
 * command into arguments, removing quotes and dropping field codes. preferredLocales builds the
 * locale list that parse expects, and isShownInMenus decides visibility from the parsed fields
 * and, for TryExec, from the file system.
 */
#include "DesktopEntry.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {
// The escapes of a string value: \s \n \t \r \\ (and \; inside lists, kept for the list split).
QString unescapeValue(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character is kept as is.
        if (c != u'\\' || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': text.append(u' '); break;
        case 'n': text.append(u'\n'); break;
        case 't': text.append(u'\t'); break;
        case 'r': text.append(u'\r'); break;
        case '\\': text.append(u'\\'); break;
        // Unknown escapes keep their backslash, so "\;" reaches the caller as "\;" and "\q" as
        // "\q".
        default:
            text.append(u'\\');
            text.append(next);
        }
    }
    return text;
}

bool isTrue(const QString& value)
{
    return value == QLatin1String("true");
}
} // namespace

QStringList DesktopEntry::preferredLocales(const QString& userLocaleName)
{
    // Duplicates and "C" are skipped, so "zh_CN.UTF-8" adds nothing: both "zh_CN" and "zh" are
    // already in the list.
    QStringList locales{QStringLiteral("zh_CN"), QStringLiteral("zh_Hans"), QStringLiteral("zh")};
    // "de_AT.UTF-8@euro" → "de_AT", "de"
    QString name = userLocaleName.section(u'.', 0, 0).section(u'@', 0, 0);
    for (const QString& candidate : {name, name.section(u'_', 0, 0)}) {
        if (!candidate.isEmpty() && candidate != QLatin1String("C") && !locales.contains(candidate))
            locales.append(candidate);
    }
    return locales;
}

Result<QStringList> DesktopEntry::splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    // Whether the argument had quotes, which make even an empty one an argument.
    bool hadQuotes = false;
    // Inside quotes, a backslash takes the next character literally and spaces do not split.
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            // A field code alone leaves nothing behind.
            if (inArgument && (hadQuotes || !current.isEmpty()))
                arguments.append(current);
            current.clear();
            inArgument = false;
            hadQuotes = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
            hadQuotes = true;
        } else if (c == u'%' && i + 1 < exec.size()) {
            // Field codes expand to files, URLs, the icon or the name at launch; none of them
            // says which program runs.
            const QChar code = exec.at(++i);
            // "%%" gives "%", and any other code drops both characters. A lone "%" at the very end
            // fails the check above and is kept literally.
            if (code == u'%')
                current.append(u'%');
        } else {
            current.append(c);
        }
    }
    if (quoted)
        return Result<QStringList>::failure(QStringLiteral("Exec has an unterminated quote"));
    // The last argument is kept by the same rule as one ended by a space.
    if (inArgument && (hadQuotes || !current.isEmpty()))
        arguments.append(current);
    return arguments;
}

Result<DesktopEntry> DesktopEntry::parse(const QByteArray& bytes, const QString& desktopFileID,
                                         const QStringList& preferredLocales)
{
    using R = Result<DesktopEntry>;
    QHash<QString, QString> values;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        // Trimming also removes the "\r" of CRLF line ends.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group. A second [Desktop Entry] resumes it, and
            // its repeated keys lose to the first ones.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Lines without "=", or starting with it, are skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of a repeated key counts.
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    if (!sawMainGroup)
        return R::failure(QStringLiteral("no [Desktop Entry] group"));

    DesktopEntry entry;
    entry.desktopFileID = desktopFileID;
    entry.type = values.value(QStringLiteral("Type"));
    entry.name = unescapeValue(values.value(QStringLiteral("Name")));
    for (const QString& locale : preferredLocales) {
        // An empty localized value falls through to the next locale and, in the end, to the plain
        // Name.
        const QString localized = values.value(QStringLiteral("Name[%1]").arg(locale));
        if (!localized.isEmpty()) {
            entry.name = unescapeValue(localized);
            break;
        }
    }
    entry.icon = unescapeValue(values.value(QStringLiteral("Icon")));
    entry.tryExec = unescapeValue(values.value(QStringLiteral("TryExec")));
    entry.flatpakID = values.value(QStringLiteral("X-Flatpak"));
    // Only the exact lowercase "true" counts; "True" or "1" is false.
    entry.hidden = isTrue(values.value(QStringLiteral("Hidden")));
    entry.noDisplay = isTrue(values.value(QStringLiteral("NoDisplay")));
    // String escapes are undone first, so a backslash pair in the file reaches splitExec as one
    // backslash, which inside quotes then escapes the next character.
    const Result<QStringList> exec = splitExec(unescapeValue(values.value(QStringLiteral("Exec"))));
    if (!exec)
        return R::failure(exec.error());
    entry.exec = exec.value();
    return entry;
}

bool DesktopEntry::isShownInMenus() const
{
    if (type != QLatin1String("Application") || hidden || noDisplay || name.isEmpty() || exec.isEmpty())
        return false;
    if (tryExec.isEmpty())
        return true;
    // A TryExec containing a slash is checked as a path; otherwise it is looked up on PATH.
    if (tryExec.contains(u'/'))
        return QFileInfo(tryExec).isExecutable();
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}
