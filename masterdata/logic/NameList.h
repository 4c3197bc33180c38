#pragma once

#include <QList>
#include <QString>

namespace orvalo {

// Where a renamed name is carried: a column of a table, optionally only in rows of one kind (plans
// of one kind, bill rules of one direction).
struct RenameTarget
{
    const char *table;
    const char *column;
    const char *kind = nullptr;         // the kind the rows must have
    const char *kindColumn = "PType";   // the column that holds it
};

// The four category and contact lists are one pattern; this table holds their differences.
struct NameList
{
    enum Id { Income, Expense, Investment, Contacts };

    Id id;
    const char *windowClass;
    const char *caption;      // window caption and name column title
    const char *table;
    const char *nameColumn;
    const char *groupCaption;
    const char *emptyMessage;
    const char *duplicateMessage;
    bool writesZeroCount;     // contacts write theCount 0 on insert
    bool refreshAfterModify;
    bool sortsByTitle;
    QList<RenameTarget> renameTargets;

    QString label() const;              // "收入类别："
    QString renameClashMessage() const; // a rename to a name the list already has

    static const NameList &get(Id id);
    static const QList<NameList> &all();
};

// The rename targets of accounts and family members.
const QList<RenameTarget> &accountRenameTargets();
const QList<RenameTarget> &memberRenameTargets();

} // namespace orvalo
