#pragma once

#include <QWidget>

class QAbstractItemView;
class QToolButton;

namespace orvalo {

// First, prior, next and last record of a grid.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    enum Step { First, Prior, Next, Last };

    explicit Navigator(QAbstractItemView *view, QWidget *parent = nullptr);
    QToolButton *button(Step step) const { return m_buttons[step]; }
    void go(Step step);

private:
    QAbstractItemView *m_view;
    QToolButton *m_buttons[4] = {};
};

} // namespace orvalo
