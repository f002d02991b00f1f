/*
 * Maps symbol names to bundled SVG resource paths and builds icons and images from them. The
 * resource bundle is registered before any path is looked up, and a missing symbol is logged and
 * yields an empty icon.
 */
#include "SymbolIcons.h"

#include "SymbolIconEngine.h"
#include "Theme.h"
#include "UiLogging.h"

#include <QFile>

// The resources live in a static library, so they are registered on first use.
static void registerIconResources()
{
    // The function-local static runs the registration once, even when the first calls come from
    // several threads.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}

QString SymbolIcons::resourcePath(const QString& name)
{
    registerIconResources();
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

bool SymbolIcons::exists(const QString& name)
{
    registerIconResources();
    return QFile::exists(resourcePath(name));
}

QIcon SymbolIcons::icon(const QString& name, const QColor& color, const QColor& disabledColor)
{
    if (!exists(name)) {
        qCWarning(lcUi).noquote() << QStringLiteral("missing symbol ") + name;
        return QIcon();
    }
    // An invalid disabled colour falls back to the normal colour with its alpha scaled to 35 %.
    const QColor disabled = disabledColor.isValid() ? disabledColor : Theme::withAlpha(color, 0.35);
    return QIcon(new SymbolIconEngine(resourcePath(name), color, disabled));
}

QImage SymbolIcons::image(const QString& name, const QSize& size, const QColor& color)
{
    registerIconResources();
    return SymbolIconEngine::render(resourcePath(name), size, color);
}

QIcon SymbolIcons::applicationIcon()
{
    registerIconResources();
    // Uses the default icon engine, so the application icon keeps its own colours instead of being
    // flooded with one.
    return QIcon(resourcePath(QStringLiteral("io.tarnwall.Tarnwall")));
}
