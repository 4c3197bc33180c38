#pragma once

#include "core/WideMoney.h"

#include <QList>
#include <QString>

namespace orvalo {

class Database;

// The money position of a book as the main window shows it. Each figure is a kept total or a sum of
// them, computed wide: a book whose sums leave the 64-bit range still shows them exactly.
struct Dashboard
{
    WideMoney cash, bankCard, electronic, other, investment, credit; // 资金
    WideMoney debt, creditCard;                                      // 负债 (debt shown negative)
    WideMoney fundsTotal, netFunds, liabilitiesTotal;
    WideMoney income, expense, balance;
    // Expense as a percentage of income, in hundredths of a percent; nothing without income.
    std::optional<WideMoney::Units> ratioHundredths;

    enum class Group { Funds, Liabilities, Total };
    struct Field
    {
        Group group;
        QString caption;
        WideMoney value;
        bool liability; // shown in red
    };

    // Every figure with its caption, in the order the main window lays them out.
    QList<Field> fields() const;
    QString statusText() const;
    // The ratio as the status text shows it: "150.00%", or "—" without income.
    QString ratioText() const;

    // Sums every row of the book, disabled accounts included; an unknown book gives zeros.
    static Dashboard compute(Database &db, const QString &book);
};

} // namespace orvalo
