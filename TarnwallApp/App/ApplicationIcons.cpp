/*
 * Turns a desktop entry's Icon value into a QIcon and remembers the answer per value. icon()
 * checks the cache first, then asks find(), and stores whatever comes back, including the generic
 * dashed symbol, so each value is searched only once. find() tries an absolute path first, then
 * the current icon theme, then a fixed walk through the data folders.
 */
#include "ApplicationIcons.h"

#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

ApplicationIcons::ApplicationIcons(QStringList dataFolders) : m_dataFolders(std::move(dataFolders)) {}

QIcon ApplicationIcons::icon(const QString& iconValue)
{
    // A cache hit returns even a stored fallback symbol, so an icon file installed later is not
    // seen by this instance.
    if (const auto cached = m_cache.constFind(iconValue); cached != m_cache.cend())
        return *cached;
    QIcon found = find(iconValue);
    if (found.isNull())
        found = QIcon(QPixmap::fromImage(SymbolIcons::image(QStringLiteral("app.dashed"), QSize(48, 48),
                                                            Theme::secondaryText())));
    m_cache.insert(iconValue, found);
    return found;
}

QIcon ApplicationIcons::find(const QString& iconValue) const
{
    if (iconValue.isEmpty())
        return {};
    // An absolute path that is not a file gives a null icon at once, with no theme lookup.
    if (QDir::isAbsolutePath(iconValue))
        return QFileInfo(iconValue).isFile() ? QIcon(iconValue) : QIcon();
    const QIcon themed = QIcon::fromTheme(iconValue);
    if (!themed.isNull())
        return themed;
    static const char* const kFolders[] = {"icons/hicolor/scalable/apps", "icons/hicolor/256x256/apps",
                                           "icons/hicolor/128x128/apps", "icons/hicolor/64x64/apps",
                                           "icons/hicolor/48x48/apps",    "icons/hicolor/32x32/apps",
                                           "pixmaps"};
    static const char* const kSuffixes[] = {".svg", ".png", ".xpm"};
    // Loop order sets precedence: earlier data folders win, then larger sizes, then .svg over .png
    // over .xpm. For "foo", the first path tried is <first
    // folder>/icons/hicolor/scalable/apps/foo.svg.
    for (const QString& dataFolder : m_dataFolders) {
        for (const char* folder : kFolders) {
            for (const char* suffix : kSuffixes) {
                const QString path = QDir(dataFolder).filePath(QLatin1String(folder) + u'/' + iconValue +
                                                               QLatin1String(suffix));
                if (QFileInfo(path).isFile())
                    return QIcon(path);
            }
        }
    }
    return {};
}
