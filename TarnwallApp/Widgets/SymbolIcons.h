#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The bundled symbols, named like the system symbols the views ask for ("lock.fill", "trash").
namespace SymbolIcons {
// Where the symbol's SVG lives in the resources (also usable in style sheets).
QString resourcePath(const QString& name);
bool exists(const QString& name);
// The symbol filled with `color`; with `disabledColor` while its widget is disabled (by default
// the colour at 35 % opacity).
QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor = QColor());
// The symbol at `size` device pixels.
QImage image(const QString& name, const QSize& size, const QColor& color);
// The application's own icon, in colour.
QIcon applicationIcon();
} // namespace SymbolIcons
