#pragma once

#include <QColor>
#include <QToolButton>

// A flat button that shows one symbol: `iconSize` pixels inside a `frameSize` square, filled with
// the colour it was given, or with the disabled colour while it is disabled.
class SymbolButton : public QToolButton
{
    Q_OBJECT

public:
    SymbolButton(const QString& symbolName, int iconSize, int frameSize, QWidget* parent = nullptr);

    // Colours of the symbol; an invalid disabled colour means the normal one at 35 % opacity.
    void setSymbol(const QString& symbolName, const QColor& color, const QColor& disabledColor = QColor());
    void setSymbolColor(const QColor& color, const QColor& disabledColor = QColor());
    const QString& symbolName() const { return m_symbolName; }

private:
    QString m_symbolName;
    QColor m_color;
    QColor m_disabledColor;
};
