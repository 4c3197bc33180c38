#pragma once

#include <QString>

namespace orvalo {

// What differs between income and expense postings.
struct PostingKind
{
    QString word;              // "收入" / "支出": the reminder kind and the window caption
    QString table;             // InTable / OutTable
    QString dateColumn, nameColumn, moneyColumn;
    QString categoryTable;     // InD / OutD
    QString categoryTitle;     // "收入类别" / "支出类别"
    int sign;                  // +1: a save raises the balance; -1: lowers it
    QString missingCategory;   // "请选择 收入类别！"
    QString emptyAmountNew;
    QString emptyAmountModify;

    static const PostingKind &income();
    static const PostingKind &expense();
};

} // namespace orvalo
