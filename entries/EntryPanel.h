#pragma once

#include "core/LookupKind.h"
#include "core/Money.h"
#include "core/RunTimeValues.h"

#include <QGroupBox>
#include <QHash>
#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace orvalo {

class ListFrame;
class TfrmDM;

// The entry panel of a posting window: its fields in tab order, each date and name field twice
// (a read-only display of the current row in browse mode, an input in new and modify modes),
// and the two status labels.
class EntryPanel : public QGroupBox
{
    Q_OBJECT
public:
    enum class Kind { Date, Names, Edit };

    struct Field
    {
        QString key;    // the field a refusal names ("category", "amount", ...); "date", "remark"
        QString label;  // "收入日期："
        QString column; // the list column shown in browse mode
        Kind kind = Kind::Edit;
        LookupKind names = LookupKind::Accounts;   // Names: the names offered
        QString nameColumn = {}, table = {};       // Names: what typing completes from
        QString DefaultItems::*defaultItem = nullptr; // Names: set by 新增
    };

    EntryPanel(TfrmDM &dm, const QString &title, const QList<Field> &fields, QWidget *parent = nullptr);

    // Shows the inputs (true) or the displays (false).
    void myBool(bool editing);
    bool editing() const { return m_editing; }
    void showRow(const ListFrame &frame);
    // 新增: empty edits, the default names; the date keeps its last value.
    void startNew(const DefaultItems &defaults);
    // 修改: the inputs take the current row's values.
    void startModify();
    void showTotals(qint64 count, Money sum);

    // The input's value: the date as "yyyy-mm-dd", names and edits as typed.
    QString text(const QString &key) const;
    QWidget *input(const QString &key) const { return m_inputs.value(key); }
    QLineEdit *display(const QString &key) const { return m_displays.value(key); }
    QComboBox *box(const QString &key) const;
    QLineEdit *edit(const QString &key) const;
    QDateEdit *picker() const { return m_picker; }
    const QHash<QString, QWidget *> &inputs() const { return m_inputs; }
    QLabel *countLabel() const { return m_count; }
    QLabel *sumLabel() const { return m_sum; }

Q_SIGNALS:
    // Enter on the last field: the save button is next.
    void lastFieldEntered();

protected:
    // Enter in a field moves to the next one, unless a list of names is open (it takes the name).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Field> m_fields;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QLineEdit *> m_displays; // date and names only
    QDateEdit *m_picker = nullptr;
    QLabel *m_count, *m_sum;
    bool m_editing = false;
};

} // namespace orvalo
