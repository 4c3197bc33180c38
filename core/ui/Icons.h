#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace orvalo::Icons {

// Our own glyphs: a rounded tile in a colour with one character on it.
QPixmap tile(const QString &glyph, const QColor &colour, int size);
QIcon icon(const QString &glyph, const QColor &colour);

} // namespace orvalo::Icons
