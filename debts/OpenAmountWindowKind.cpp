/*
 * Supplies the texts and settings by which the debt, credit and investment windows differ, so that
 * one window class can serve all three. Each function builds its table on the first call and
 * returns the same object afterwards, so callers may keep the reference. The designated
 * initialisers have to follow the order of the members in the struct.
 */
#include "debts/OpenAmountWindowKind.h"

namespace orvalo {

// defaultName and openOnly are pointers to members, not values: they say which DefaultItems field
// to use, and the reader applies them to an actual object. In the menu texts, & marks the shortcut
// letter; the letters within one table are all different, and a new item should keep it so.
const OpenAmountWindowKind &OpenAmountWindowKind::debt()
{
    static const OpenAmountWindowKind k{
        .kind = OpenAmountKind::debt(),
        .group = QStringLiteral("债务信息"),
        .dateLabel = QStringLiteral("日        期："),
        .nameLabel = QStringLiteral("债  权  人："),
        .amountLabel = QStringLiteral("债务金额："),
        .names = LookupKind::Contacts,
        .defaultName = &DefaultItems::PName,
        .openOnly = &DefaultItems::D_B,
        .queryDateTick = QStringLiteral("借债日期"),
        .queryNameTick = QStringLiteral("债  权  人"),
        .recordItem = QStringLiteral("还债 &R"),
        .recordsItem = QStringLiteral("还债记录 &V"),
        .increaseItem = QStringLiteral("增加债务金额 &Z"),
        .decreaseItem = QStringLiteral("减少债务金额 &J"),
        .changesItem = QStringLiteral("增减债务记录 &B"),
        .openItem = QStringLiteral("未还债务 &D"),
        .settledItem = QStringLiteral("已还债务 &L"),
        .allItem = QStringLiteral("全部债务 &A"),
        .changeGroup = QStringLiteral("债务信息"),
        .changeAmountLabel = QStringLiteral("债务金额："),
    };
    return k;
}

// Names come from the contacts and PName, as for debts, but the contact is labelled as the debtor
// instead of the creditor, and the open-only setting is D_D.
const OpenAmountWindowKind &OpenAmountWindowKind::credit()
{
    static const OpenAmountWindowKind k{
        .kind = OpenAmountKind::credit(),
        .group = QStringLiteral("债权信息"),
        .dateLabel = QStringLiteral("日        期："),
        .nameLabel = QStringLiteral("债  务  人："),
        .amountLabel = QStringLiteral("债权金额："),
        .names = LookupKind::Contacts,
        .defaultName = &DefaultItems::PName,
        .openOnly = &DefaultItems::D_D,
        .queryDateTick = QStringLiteral("借债日期"),
        .queryNameTick = QStringLiteral("债  务  人"),
        .recordItem = QStringLiteral("收债 &R"),
        .recordsItem = QStringLiteral("收债记录 &V"),
        .increaseItem = QStringLiteral("增加债权金额 &Z"),
        .decreaseItem = QStringLiteral("减少债权金额 &J"),
        .changesItem = QStringLiteral("增减债权记录 &B"),
        .openItem = QStringLiteral("未收债权 &D"),
        .settledItem = QStringLiteral("已收债权 &L"),
        .allItem = QStringLiteral("全部债权 &A"),
        .changeGroup = QStringLiteral("债权信息"),
        .changeAmountLabel = QStringLiteral("债权金额："),
    };
    return k;
}

// Names are investment categories here, with TName and D_T as the settings. The change dialog's
// group and amount label differ from the main window's, which is why they have members of their
// own; debts and credits repeat the same texts in both.
const OpenAmountWindowKind &OpenAmountWindowKind::investment()
{
    static const OpenAmountWindowKind k{
        .kind = OpenAmountKind::investment(),
        .group = QStringLiteral("投资"),
        .dateLabel = QStringLiteral("投资日期："),
        .nameLabel = QStringLiteral("投资类别："),
        .amountLabel = QStringLiteral("投资金额："),
        .names = LookupKind::InvestmentCategories,
        .defaultName = &DefaultItems::TName,
        .openOnly = &DefaultItems::D_T,
        .queryDateTick = QStringLiteral("投资日期"),
        .queryNameTick = QStringLiteral("投资类别"),
        .recordItem = QStringLiteral("收益 &R"),
        .recordsItem = QStringLiteral("收益记录 &V"),
        .increaseItem = QStringLiteral("增加投资金额 &Z"),
        .decreaseItem = QStringLiteral("减少投资金额 &S"),
        .changesItem = QStringLiteral("增减投资记录 &B"),
        .openItem = QStringLiteral("未收投资 &D"),
        .settledItem = QStringLiteral("已收投资 &L"),
        .allItem = QStringLiteral("全部投资 &A"),
        .changeGroup = QStringLiteral("基本信息"),
        .changeAmountLabel = QStringLiteral("金        额："),
    };
    return k;
}

} // namespace orvalo
