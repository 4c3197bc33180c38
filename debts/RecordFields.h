#pragma once

#include "debts/logic/OpenAmountInput.h"

#include <QHash>
#include <QString>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace orvalo {

class TfrmDM;

// The inputs of a dialog that adds to a row (repayment, collection, return, amount change): a
// date (today), amount boxes, the account and member preset to the row's, a remark of at most 50.
struct RecordFields
{
    struct Amount
    {
        QString key, label, preset;
        bool signAllowed = false;
    };

    RecordFields(TfrmDM &dm, QWidget *parent, QFormLayout *form, const QString &dateLabel,
                 const QList<Amount> &amounts, const QString &account, const QString &member);

    RecordInput input() const; // the first amount as the amount
    QString amount(const QString &key) const;
    // The inputs by the field names refusals use.
    QHash<QString, QWidget *> byField() const;

    QDateEdit *date;
    QHash<QString, QLineEdit *> amounts;
    QComboBox *account, *member;
    QLineEdit *remark;

private:
    QString m_firstAmount;
};

} // namespace orvalo
