#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo {

// Which columns of a bank statement say what: a layout built in for the statements households
// download most, or one the user mapped for another bank and saved in the book under a name.
// Columns are named by their heading text; "a|b" takes the first of them the statement has
// (for the counterparty) or all of them joined (for the remark).
struct StatementLayout
{
    QString name;
    QString encoding = {}; // "" tells by the bytes; "GBK", "UTF-8", "UTF-16"
    int skip = 0;         // lines before the heading row; 0 finds it by the headings
    QString date = {};
    QString dateFormat = {}; // "" reads any of the usual forms; "MM/dd" has no year (the title gives it)
    QString amount = {};  // a signed amount, or
    QString in = {}, out = {}; // money in and money out in two columns
    QString party = {}, remark = {}, balance = {};
    bool spendingPositive = false; // a credit card's: a positive amount is spending
    bool builtIn = false;

    // The columns the heading row must hold for the layout to be its.
    QStringList marks() const;
    bool fits(const QStringList &headings) const;

    static const QList<StatementLayout> &builtIns();
    static QStringList dateFormats();
    static QStringList encodings();
};

} // namespace orvalo
