/*
 * Moves the current index of a view by record through four buttons. Each click ends in go, which
 * reads the model and the current index from the view again, so no position is stored that could
 * fall out of step with it.
 */
#include "core/ui/Navigator.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QToolButton>

namespace orvalo {

Navigator::Navigator(QAbstractItemView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order must follow Step, since the loop index is cast to it.
    const struct
    {
        const char *glyph, *hint;
    } steps[] = {{"|◀", "第一条"}, {"◀", "上一条"}, {"▶", "下一条"}, {"▶|", "最后一条"}};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setText(QString::fromUtf8(steps[i].glyph));
        m_buttons[i]->setToolTip(QString::fromUtf8(steps[i].hint));
        layout->addWidget(m_buttons[i]);
        connect(m_buttons[i], &QToolButton::clicked, this, [this, i] { go(Step(i)); });
    }
}

void Navigator::go(Step step)
{
    QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    // rowCount covers only the rows fetched so far, so the rest are loaded before the last one is
    // worked out.
    if (step == Last)
        while (model->canFetchMore({}))
            model->fetchMore({});
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    // Without a current row, counting starts at row 0, so Next goes to row 1 if there is one.
    const int current = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : 0;
    int target = 0;
    switch (step) {
    case First: target = 0; break;
    case Prior: target = qMax(0, current - 1); break;
    case Next: target = qMin(rows - 1, current + 1); break;
    case Last: target = rows - 1; break;
    }
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    m_view->setCurrentIndex(model->index(target, column));
}

} // namespace orvalo
