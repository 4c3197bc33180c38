#pragma once

#include <QList>
#include <QString>

namespace orvalo {

// A kind of posting a reminder watches, and the table, amount and date columns its check sums.
struct ReminderKind
{
    const char *kind;
    const char *table;
    const char *moneyColumn;
    const char *dateColumn;

    QString name() const { return QString::fromUtf8(kind); }

    static const QList<ReminderKind> &all();
    // Nullptr for a word that is not one of the five kinds.
    static const ReminderKind *find(const QString &kind);
};

} // namespace orvalo
