#pragma once

#include "core/LookupKind.h"
#include "core/RunTimeValues.h"
#include "entries/logic/PostingKind.h"

namespace orvalo {

// What differs between the income and expense windows beyond the engine's table of differences.
struct PostingWindowKind
{
    const PostingKind &kind;
    LookupKind categories;                 // ComInType / ComOutType
    QString DefaultItems::*defaultCategory; // IName / OName, set by 新增
    bool DefaultItems::*thisMonth;         // D_I / D_O, applied at opening

    static const PostingWindowKind &income()
    {
        static const PostingWindowKind k{PostingKind::income(), LookupKind::IncomeCategories, &DefaultItems::IName,
                                         &DefaultItems::D_I};
        return k;
    }
    static const PostingWindowKind &expense()
    {
        static const PostingWindowKind k{PostingKind::expense(), LookupKind::ExpenseCategories, &DefaultItems::OName,
                                         &DefaultItems::D_O};
        return k;
    }
};

} // namespace orvalo
