/*
 * A flat square tool button that draws one named symbol in a chosen colour and rebuilds its icon
 * only when the symbol or one of its colours changes.
 */
#include "SymbolButton.h"

#include "SymbolIcons.h"
#include "Theme.h"

SymbolButton::SymbolButton(const QString& symbolName, int iconSize, int frameSize, QWidget* parent)
    : QToolButton(parent), m_symbolName(symbolName), m_color(Theme::tarnwallTeal())
{
    setIconSize(QSize(iconSize, iconSize));
    setFixedSize(frameSize, frameSize);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Hover and press only tint the background; the hover tint appears only while the button is
    // enabled.
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 8px; }"
                                 "QToolButton:hover:enabled { background: rgba(0,0,0,13); }"
                                 "QToolButton:pressed { background: rgba(0,0,0,26); }"));
    // No disabled colour is passed here, so until setSymbol gives one, the disabled look falls
    // back to the normal colour at reduced opacity.
    setIcon(SymbolIcons::icon(m_symbolName, m_color));
}

void SymbolButton::setSymbol(const QString& symbolName, const QColor& color, const QColor& disabledColor)
{
    // Returning early avoids allocating a new icon engine when a view refreshes with the same
    // values.
    if (symbolName == m_symbolName && color == m_color && disabledColor == m_disabledColor)
        return;
    m_symbolName = symbolName;
    m_color = color;
    m_disabledColor = disabledColor;
    setIcon(SymbolIcons::icon(m_symbolName, m_color, m_disabledColor));
}

void SymbolButton::setSymbolColor(const QColor& color, const QColor& disabledColor)
{
    // Keeps the current symbol and changes only its colours, through the same unchanged-values
    // check.
    setSymbol(m_symbolName, color, disabledColor);
}
