#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

namespace orvalo {

class Database;

// The money position of a book as the main window shows it.
struct Dashboard
{
    Money cash, bankCard, electronic, other, investment, credit; // 资金
    Money debt, creditCard;                                      // 负债 (debt shown negative)
    Money fundsTotal, netFunds, liabilitiesTotal;
    Money income, expense, balance;
    qint64 ratioHundredths = 0; // expense as a share of income, in hundredths of a percent

    enum class Group { Funds, Liabilities, Total };
    struct Field
    {
        Group group;
        QString caption;
        Money value;
        bool liability; // shown in red
    };

    // Every figure with its caption, in the order the main window lays them out.
    QList<Field> fields() const;
    QString statusText() const;

    // Sums every row of the book, disabled accounts included; an unknown book gives zeros.
    static Dashboard compute(Database &db, const QString &book);
};

} // namespace orvalo
