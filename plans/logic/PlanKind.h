#pragma once

#include "core/LookupKind.h"
#include "core/RunTimeValues.h"

#include <QList>
#include <QString>

namespace orvalo {

struct OpenAmountKind;
struct PostingKind;

// What differs between the five kinds of plan: the name they carry and the posting they become.
struct PlanKind
{
    QString word;         // PType: "收入", "支出", "投资", "债务", "债权"
    QString commandWord;  // income, expense, invest, debt, credit
    LookupKind names;     // the list the name is chosen from
    QString nameTable, nameTableColumn; // where that name is kept
    QString nameLabel;    // "收入类别：" in the new-plan dialog
    QString nameTitle;    // "收入类别": list column and condition caption
    QString DefaultItems::*defaultName;
    QString missingName;  // "请选择 收入类别！"
    // The engine that posts an executed row: one of the two.
    const PostingKind *posting = nullptr;
    const OpenAmountKind *openAmount = nullptr;

    static const QList<PlanKind> &all();
    static const PlanKind *byWord(const QString &word);
    static const PlanKind *byCommandWord(const QString &word);
};

} // namespace orvalo
