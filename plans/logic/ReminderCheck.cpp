/*
 * Decides which reminder texts a posting window gets to show. myTX resolves the kind to its table
 * and columns, reads the matching enabled UWarn rows, and compares each row's amount with the
 * total that dm.myRetMMoney returns for its member.
 */
#include "plans/logic/ReminderCheck.h"

#include "core/TfrmDM.h"
#include "plans/logic/ReminderKind.h"

#include <stdexcept>

namespace orvalo::ReminderCheck {

namespace {

struct Reminder
{
    QString member;
    Money amount;
    QString hint;
};

QList<Reminder> enabledReminders(TfrmDM &dm, const QString &kind)
{
    Statement st = dm.db().prepare(QStringLiteral(
        "SELECT FName, WMoney, Remark FROM UWarn WHERE BName = ? AND theType = ? AND theState = ? ORDER BY ID"));
    // This state word must equal the one Reminders::create and setEnabled write; a changed
    // spelling in one place would silence the reminders.
    st.bindAll(dm.book(), kind, QStringLiteral("启用"));
    QList<Reminder> reminders;
    while (st.next())
        reminders.append({st.text(0).trimmed(), st.money(1), st.text(2).trimmed()});
    return reminders;
}

} // namespace

QList<ReminderBox> myTX(TfrmDM &dm, const QString &kind)
{
    const ReminderKind *k = ReminderKind::find(kind);
    if (!k)
        throw std::invalid_argument("not a reminder kind: " + kind.toStdString());
    const QString month = dm.values().currentMonth();
    QList<ReminderBox> boxes;
    for (const Reminder &r : enabledReminders(dm, kind)) {
        const Money total = dm.myRetMMoney(QLatin1String(k->table), r.member, QLatin1String(k->moneyColumn),
                                           QLatin1String(k->dateColumn));
        // Reaching the amount is enough: for an amount of 500, a total of 500 gives a box and 499
        // gives none. An amount of 0 is met by a total of 0.
        if (total < r.amount)
            continue;
        boxes.append({r.member + QLatin1Char(' ') + month + QLatin1Char(' ') + kind + QStringLiteral(" 提醒"),
                      {r.member + QStringLiteral("："),
                       QStringLiteral("每月提醒金额：") + r.amount.toDisplay() + QStringLiteral("，本月记账金额：")
                           + total.toDisplay() + QStringLiteral("。"),
                       r.hint}});
    }
    return boxes;
}

} // namespace orvalo::ReminderCheck
