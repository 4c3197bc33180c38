/*
 * Keeps the full text in QLabel and shortens it only while painting, so text() stays whole. A new
 * text or a new size re-evaluates the tooltip.
 */
#include "core/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace orvalo {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Elision and painting treat the text as plain characters, so markup must not be interpreted
    // elsewhere.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString &text)
{
    // QLabel::setText is not virtual: a call through a QLabel pointer skips the tooltip update.
    QLabel::setText(text);
    refreshToolTip();
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a character and the ellipsis.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("国…"));
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void ElidedLabel::refreshToolTip()
{
    // An empty string removes a tooltip left from a narrower width.
    setToolTip(isElided() ? text() : QString());
}

} // namespace orvalo
