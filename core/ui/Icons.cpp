/*
 * Paints icons at run time from a character and a colour, with measurements derived from the
 * requested size.
 */
#include "core/ui/Icons.h"

#include <QFont>
#include <QPainter>

namespace orvalo::Icons {

QPixmap tile(const QString &glyph, const QColor &colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, colour.lighter(130));
    gradient.setColorAt(1, colour.darker(115));
    painter.setBrush(gradient);
    painter.setPen(QPen(colour.darker(140), size / 24.0 + 0.5));
    // The inset keeps the outline inside the pixmap. At size 32 it is 2.5, leaving a tile 27 wide
    // with corners of 6.4 and a glyph of 17 pixels.
    const qreal inset = size / 16.0 + 0.5;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setPixelSize(int(size * 0.55));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}

QIcon icon(const QString &glyph, const QColor &colour)
{
    QIcon result;
    // Each size is drawn afresh, so small icons are not scaled-down large ones.
    for (int size : {16, 24, 32, 48})
        result.addPixmap(tile(glyph, colour, size));
    return result;
}

} // namespace orvalo::Icons
