/*
 * Lays out the fields listed by a default Dashboard in three boxes, then only swaps their texts.
 * The constructor makes one value label per field and files it under the field's caption; show and
 * showError rewrite those labels without rebuilding anything. The caption thus ties together a
 * figure, its picture and the pictureClicked signal, and has to be unique. A click comes in
 * through the event filter and leaves as the signal if setPictureEnabled has allowed it.
 */
#include "account/DashboardView.h"

#include "core/ui/Icons.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// Chosen by the start of the caption, so a longer caption beginning with 债务 is red as well;
// anything unmatched is blue.
QColor pictureColour(const QString &caption)
{
    if (caption.startsWith(QStringLiteral("债务")) || caption.startsWith(QStringLiteral("信用卡")))
        return QColor(0xC0, 0x39, 0x2B);
    if (caption.startsWith(QStringLiteral("投资")) || caption.startsWith(QStringLiteral("债权")))
        return QColor(0x8E, 0x44, 0xAD);
    return QColor(0x27, 0x80, 0xB9);
}

} // namespace

DashboardView::DashboardView(QWidget *parent) : QWidget(parent)
{
    // Funds on the left; liabilities and the totals beside them, so all fits a 1024 × 618 window.
    auto *layout = new QHBoxLayout(this);
    auto *funds = new QGroupBox(QStringLiteral("资金"), this);
    auto *right = new QVBoxLayout;
    auto *liabilities = new QGroupBox(QStringLiteral("负债"), this);
    auto *totals = new QGroupBox(this);
    auto *fundsGrid = new QGridLayout(funds);
    auto *liabilitiesGrid = new QGridLayout(liabilities);
    auto *totalsGrid = new QGridLayout(totals);
    layout->addWidget(funds, 0, Qt::AlignTop);
    layout->addLayout(right);
    right->addWidget(liabilities);
    right->addWidget(totals);
    right->addStretch();

    QFont bold = font();
    bold.setBold(true);
    for (const Dashboard::Field &field : Dashboard().fields()) {
        QGridLayout *grid = field.group == Dashboard::Group::Funds ? fundsGrid
            : field.group == Dashboard::Group::Liabilities         ? liabilitiesGrid
                                                                   : totalsGrid;
        // The row count grows as widgets are added, so each field lands on a new row of its own
        // box: after one in row 1 the count is 2.
        const int row = grid->rowCount();
        if (field.group != Dashboard::Group::Total) {
            auto *picture = new QLabel(this);
            picture->setFixedSize(50, 50);
            picture->setPixmap(Icons::tile(field.caption.left(1), pictureColour(field.caption), 50));
            picture->installEventFilter(this);
            picture->setProperty("caption", field.caption);
            picture->setProperty("clickable", false);
            grid->addWidget(picture, row, 0);
            m_pictures.insert(field.caption, picture);
        }
        grid->addWidget(new QLabel(field.caption, this), row, 1);
        auto *value = new QLabel(this);
        value->setObjectName(field.caption);
        value->setFont(bold);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(160);
        if (field.liability)
            value->setStyleSheet(QStringLiteral("color: red;"));
        grid->addWidget(value, row, 2);
        m_values.insert(field.caption, value);
    }
    show(Dashboard());
}

// Hides QWidget::show() for callers holding a DashboardView. The captions must be those the
// constructor saw, since a label that is not found is used unchecked.
void DashboardView::show(const Dashboard &dashboard)
{
    for (const Dashboard::Field &field : dashboard.fields())
        m_values.value(field.caption)->setText(field.value.toDisplay());
    adjustSize(); // a long figure widens its column rather than being cut
}

void DashboardView::showError(const QString &message)
{
    for (QLabel *value : std::as_const(m_values))
        value->setText(message);
    adjustSize();
}

// A caption without a picture, such as one of the totals, is ignored.
void DashboardView::setPictureEnabled(const QString &caption, bool enabled)
{
    // Pictures keep their colours; only those with a window to open take clicks.
    if (QLabel *picture = m_pictures.value(caption)) {
        picture->setProperty("clickable", enabled);
        picture->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// Acts on the release of the left button and consumes it; other events take the normal path. The
// caption is read from the label's property, so one filter serves all the pictures.
bool DashboardView::eventFilter(QObject *watched, QEvent *event)
{
    auto *picture = qobject_cast<QLabel *>(watched);
    if (picture && picture->property("clickable").toBool() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Q_EMIT pictureClicked(picture->property("caption").toString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvalo
