#pragma once

#include "core/LookupKind.h"
#include "core/RunTimeValues.h"
#include "debts/logic/OpenAmountKind.h"

#include <QString>

namespace orvalo {

// What differs between the debt, credit and investment windows beyond the engine's table.
struct OpenAmountWindowKind
{
    const OpenAmountKind &kind;
    QString group;                        // "债务信息" / "债权信息" / "投资"
    QString dateLabel, nameLabel, amountLabel;
    LookupKind names;                     // contacts / investment categories
    QString DefaultItems::*defaultName;   // PName / TName, set by 新增
    bool DefaultItems::*openOnly;         // D_B / D_D / D_T: only open rows at opening
    QString queryDateTick, queryNameTick; // "借债日期" / "投资日期"; "债  权  人" ...
    QString recordItem, recordsItem;      // "还债 &R", "还债记录 &V"
    QString increaseItem, decreaseItem, changesItem;
    QString openItem, settledItem, allItem;
    QString changeGroup;                  // read-only group of the change dialog: "债务信息" / "基本信息"
    QString changeAmountLabel;            // its amount label: "债务金额：" / "金        额："

    static const OpenAmountWindowKind &debt();
    static const OpenAmountWindowKind &credit();
    static const OpenAmountWindowKind &investment();
};

} // namespace orvalo
