#pragma once

#include <QDialog>

class QListWidget;

namespace orvalo {

// A question answered by one of a list of choices: the first is current, Enter or a double
// click takes the current one, Escape withdraws.
class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ChoiceDialog(const QString &text, const QStringList &choices, QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    int chosen() const;

private:
    QListWidget *m_list;
};

} // namespace orvalo
