#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

// Draws one of the bundled monochrome SVG symbols at any size, filled with a colour per mode, so
// icons stay sharp on every screen and follow the enabled state of their button.
class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString resourcePath, QColor normal, QColor disabled);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

    // The symbol at `size` device pixels, filled with `color`; transparent elsewhere.
    static QImage render(const QString& resourcePath, const QSize& size, const QColor& color);

private:
    QColor colorFor(QIcon::Mode mode) const;

    QString m_resourcePath;
    QColor m_normal;
    QColor m_disabled;
};
