#pragma once

#include "plans/logic/ReminderBox.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvalo {

// The reminder box: the caption of one fired reminder, its three lines and "知道了".
class TfrmTXMes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTXMes(const ReminderBox &box, QWidget *parent = nullptr);
    QList<QLabel *> lines() const { return m_lines; }
    QPushButton *okButton() const { return m_ok; }

private:
    QList<QLabel *> m_lines;
    QPushButton *m_ok;
};

} // namespace orvalo
