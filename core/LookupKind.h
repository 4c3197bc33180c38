#pragma once

namespace orvalo {

// The shared lookup lists; every box of a kind is bound to that kind's one model.
enum class LookupKind {
    Accounts,
    IncomeCategories,
    ExpenseCategories,
    InvestmentCategories,
    Contacts,
    FamilyMembers,
    Books,
    AccountKinds,
    MovementKinds,
};

inline constexpr int LookupKindCount = 9;

} // namespace orvalo
