#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace orvalo {

class TfrmDM;

// Sets the use count of one master-data row by hand.
class TfrmJZCS : public QDialog
{
    Q_OBJECT
public:
    TfrmJZCS(TfrmDM &dm, const QString &table, qint64 id, qint64 count, const QString &groupTitle,
             std::function<void()> onSaved, QWidget *parent = nullptr);
    QLineEdit *countEdit() const { return m_count; }
    void save();

private:
    TfrmDM &m_dm;
    QString m_table;
    qint64 m_id;
    std::function<void()> m_onSaved;
    QLineEdit *m_count;
};

} // namespace orvalo
