#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace orvalo {

// What differs between the six imports: the window, the sheet's headings and the engine that books a row.
struct ImportKind
{
    enum Id { Income, Expense, Transfer, Debt, Credit, Investment };
    // The parts of a row; headings[part] names the column that holds it.
    enum Part { Date, Name, Amount, Account, Member, Remark, PartCount };

    Id id;
    QString window;    // TfrmD_In ...
    QString caption;   // "收入导入"
    QString word;      // income, expense, transfer, debt, credit, invest (the command-line tool's kinds)
    std::array<QString, PartCount> headings; // for a transfer Name is the source, Account the destination
    std::array<Part, PartCount> hintOrder;   // the order the hint gives the headings in
    int lastColumnWidth;

    // The headings in the order the hint states them.
    QStringList hintHeadings() const;
    // "打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为日期、收入类别、..."
    QString hint() const;

    static const QList<ImportKind> &all();
    static const ImportKind &get(Id id);
    // The kind the command-line tool names, or nullptr.
    static const ImportKind *byWord(const QString &word);
};

} // namespace orvalo
