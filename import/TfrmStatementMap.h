#pragma once

#include "import/logic/StatementLayout.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orvalo {

struct WindowContext;

// Maps the columns of a bank's statement once: the file's first lines are shown, the user picks
// the heading row and which column holds the date, the amount (or money in and out), the
// counterparty, the remark and the balance; the map is saved in the book under its name.
class TfrmStatementMap : public QDialog
{
    Q_OBJECT
public:
    enum Field { Date, Amount, In, Out, Party, Remark, Balance, FieldCount };

    TfrmStatementMap(WindowContext &ctx, const QString &path, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *encodingBox() const { return m_encoding; }
    QSpinBox *skipBox() const { return m_skip; }
    QComboBox *column(Field f) const { return m_columns[f]; }
    QComboBox *dateFormatBox() const { return m_dateFormat; }
    QCheckBox *creditBox() const { return m_credit; }
    QTableWidget *sample() const { return m_sample; }
    QPushButton *saveButton() const { return m_save; }
    QString savedName() const { return m_saved; }

    // The map as the window shows it.
    StatementLayout map() const;

private:
    void loadSample();
    void headingsChanged();
    void save();

    WindowContext &m_ctx;
    QString m_path;
    QList<std::pair<int, QStringList>> m_rows;
    QLineEdit *m_name;
    QComboBox *m_encoding, *m_dateFormat;
    QSpinBox *m_skip;
    QComboBox *m_columns[FieldCount];
    QCheckBox *m_credit;
    QTableWidget *m_sample;
    QPushButton *m_save;
    QString m_saved;
};

} // namespace orvalo
