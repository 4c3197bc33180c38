#pragma once

#include <QLabel>

namespace orvalo {

// A one-line label that paints its text elided to the width it is given and accepts far less than
// its text's width, so a narrow window cuts it visibly ("…") instead of overlapping its neighbours.
// Whenever the text does not fit, the whole text is its tooltip.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText: the tooltip follows the text.
    void setText(const QString &text);
    bool isElided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshToolTip();
};

} // namespace orvalo
