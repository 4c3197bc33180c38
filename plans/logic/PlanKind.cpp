/*
 * Holds the one table of plan kinds and finds an entry by its stored word or its command word.
 * Each entry ties a kind to the table and column its name comes from, the texts the user sees and
 * the engine that posts it. Income and expense set posting; investment, debt and credit set
 * openAmount, and Plans::post relies on one of the two being there.
 */
#include "plans/logic/PlanKind.h"

#include "debts/logic/OpenAmountKind.h"
#include "entries/logic/PostingKind.h"

namespace orvalo {

const QList<PlanKind> &PlanKind::all()
{
    // Built on the first call and kept until the program ends, so pointers from the two lookups
    // stay valid. The engine pointer an entry leaves out keeps its nullptr default. Debt and
    // credit share the PD table and PName column and differ in words, captions and engine.
    static const QList<PlanKind> kinds = {
        {.word = QStringLiteral("收入"),
         .commandWord = QStringLiteral("income"),
         .names = LookupKind::IncomeCategories,
         .nameTable = QStringLiteral("InD"),
         .nameTableColumn = QStringLiteral("IName"),
         .nameLabel = QStringLiteral("收入类别："),
         .nameTitle = QStringLiteral("收入类别"),
         .defaultName = &DefaultItems::IName,
         .missingName = QStringLiteral("请选择 收入类别！"),
         .posting = &PostingKind::income()},
        {.word = QStringLiteral("支出"),
         .commandWord = QStringLiteral("expense"),
         .names = LookupKind::ExpenseCategories,
         .nameTable = QStringLiteral("OutD"),
         .nameTableColumn = QStringLiteral("OName"),
         .nameLabel = QStringLiteral("支出类别："),
         .nameTitle = QStringLiteral("支出类别"),
         .defaultName = &DefaultItems::OName,
         .missingName = QStringLiteral("请选择 支出类别！"),
         .posting = &PostingKind::expense()},
        {.word = QStringLiteral("投资"),
         .commandWord = QStringLiteral("invest"),
         .names = LookupKind::InvestmentCategories,
         .nameTable = QStringLiteral("TD"),
         .nameTableColumn = QStringLiteral("TName"),
         .nameLabel = QStringLiteral("投资类别："),
         .nameTitle = QStringLiteral("投资类别"),
         .defaultName = &DefaultItems::TName,
         .missingName = QStringLiteral("请选择 投资类别！"),
         .openAmount = &OpenAmountKind::investment()},
        {.word = QStringLiteral("债务"),
         .commandWord = QStringLiteral("debt"),
         .names = LookupKind::Contacts,
         .nameTable = QStringLiteral("PD"),
         .nameTableColumn = QStringLiteral("PName"),
         .nameLabel = QStringLiteral("债  权  人："),
         .nameTitle = QStringLiteral("债权人"),
         .defaultName = &DefaultItems::PName,
         .missingName = QStringLiteral("请选择 债权人！"),
         .openAmount = &OpenAmountKind::debt()},
        {.word = QStringLiteral("债权"),
         .commandWord = QStringLiteral("credit"),
         .names = LookupKind::Contacts,
         .nameTable = QStringLiteral("PD"),
         .nameTableColumn = QStringLiteral("PName"),
         .nameLabel = QStringLiteral("债  务  人："),
         .nameTitle = QStringLiteral("债务人"),
         .defaultName = &DefaultItems::PName,
         .missingName = QStringLiteral("请选择 债务人！"),
         .openAmount = &OpenAmountKind::credit()},
    };
    return kinds;
}

const PlanKind *PlanKind::byWord(const QString &word)
{
    // An unknown word gives nullptr, which Plans::execute tests for before it books a row.
    for (const PlanKind &kind : all())
        if (kind.word == word)
            return &kind;
    return nullptr;
}

const PlanKind *PlanKind::byCommandWord(const QString &word)
{
    // saveArgs writes this word into ops, so renaming one would make applySave reject ops that
    // carry the old word.
    for (const PlanKind &kind : all())
        if (kind.commandWord == word)
            return &kind;
    return nullptr;
}

} // namespace orvalo
