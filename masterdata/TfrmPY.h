#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace orvalo {

class TfrmDM;

// Corrects the quick code of one master-data row by hand.
class TfrmPY : public QDialog
{
    Q_OBJECT
public:
    TfrmPY(TfrmDM &dm, const QString &table, qint64 id, const QString &code, const QString &title,
           std::function<void()> onSaved, QWidget *parent = nullptr);
    QLineEdit *codeEdit() const { return m_code; }
    void save();

private:
    TfrmDM &m_dm;
    QString m_table;
    qint64 m_id;
    std::function<void()> m_onSaved;
    QLineEdit *m_code;
};

} // namespace orvalo
