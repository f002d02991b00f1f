/*
 * An icon engine that renders an SVG resource on demand at the exact pixel size requested and
 * recolours it by mode. paint, pixmap and scaledPixmap all go through the static render, which
 * draws the symbol centred and then floods its shape with the normal or disabled colour. Nothing
 * is cached, so each request parses and renders the SVG again.
 */
#include "SymbolIconEngine.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SymbolIconEngine::SymbolIconEngine(QString resourcePath, QColor normal, QColor disabled)
    : m_resourcePath(std::move(resourcePath)), m_normal(std::move(normal)), m_disabled(std::move(disabled))
{}

QImage SymbolIconEngine::render(const QString& resourcePath, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath);
    // An unreadable resource or an empty size yields a fully transparent image of that size rather
    // than a null image.
    if (!renderer.isValid() || size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the symbol's proportions inside the requested box.
    QSizeF box = renderer.defaultSize();
    box.scale(QSizeF(size), Qt::KeepAspectRatio);
    // Centres the scaled box: a 24×12 default size in a 32×32 image scales to 32×16 and is placed
    // at x = 0, y = 8.
    const QRectF target((size.width() - box.width()) / 2, (size.height() - box.height()) / 2, box.width(),
                        box.height());
    renderer.render(&painter, target);
    // The symbols are drawn in black; keep their shape and take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QColor SymbolIconEngine::colorFor(QIcon::Mode mode) const
{
    return mode == QIcon::Disabled ? m_disabled : m_normal;
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    // Renders at device pixels so the symbol is sharp on high-density screens; drawImage then fits
    // the larger image back into the logical rect.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage image = render(m_resourcePath, (QSizeF(rect.size()) * scale).toSize(), colorFor(mode));
    painter->drawImage(rect, image);
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    QPixmap pixmap =
        QPixmap::fromImage(render(m_resourcePath, (QSizeF(size) * scale).toSize(), colorFor(mode)));
    // With the ratio set, the pixmap's logical size matches `size` again, e.g. 16×16 at scale 2
    // holds 32×32 pixels.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QIconEngine* SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_resourcePath, m_normal, m_disabled);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

bool SymbolIconEngine::isNull()
{
    // A missing resource makes the QIcon built on this engine report itself as null.
    return !QFile::exists(m_resourcePath);
}
