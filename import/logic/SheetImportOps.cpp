/*
 * Turns a sheet import into one journal op and back. While a run books, Rows collects each row as
 * a seven-element array whose names are places in a shared name list, and finish() hands kind,
 * names and rows to the op scope. At replay applyRun() resolves that list, rebuilds the rows and
 * books them through SheetImport::book(). The array layout written in add() and the one read in
 * applyRun() must change together.
 */
#include "import/logic/SheetImportOps.h"

#include "core/Money.h"
#include "debts/logic/OpenAmountKind.h"
#include "entries/logic/PostingKind.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncOpScope.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Part = ImportKind::Part;

const QString Account = QStringLiteral("SAccount");
const QString AccountColumn = QStringLiteral("AName");
const QString Member = QStringLiteral("SFamily");
const QString MemberColumn = QStringLiteral("FName");

// Where the row's name is kept: a category, a transfer's source account, a debt's counterparty.
std::pair<QString, QString> nameTableOf(const ImportKind &kind)
{
    switch (kind.id) {
    case ImportKind::Income: return {PostingKind::income().categoryTable, PostingKind::income().nameColumn};
    case ImportKind::Expense: return {PostingKind::expense().categoryTable, PostingKind::expense().nameColumn};
    case ImportKind::Transfer: return {Account, AccountColumn};
    case ImportKind::Debt: return {OpenAmountKind::debt().nameTable, OpenAmountKind::debt().nameTableColumn};
    case ImportKind::Credit: return {OpenAmountKind::credit().nameTable, OpenAmountKind::credit().nameTableColumn};
    case ImportKind::Investment:
        return {OpenAmountKind::investment().nameTable, OpenAmountKind::investment().nameTableColumn};
    }
    // No case matched: without the throw the function would run off its end with no value.
    throw std::invalid_argument("no such import kind");
}

} // namespace

SheetImportOps::Rows::Rows(TfrmDM &dm, const ImportKind &kind, sync::SyncOpScope &op) : m_dm(dm), m_kind(kind), m_op(op)
{
}

void SheetImportOps::Rows::requireFits(qsizetype rows) const
{
    // A transfer logs two rows, every other kind one.
    if (m_op.active())
        ImportOpArgs::requireFits(rows, m_kind.id == ImportKind::Transfer ? 2 : 1);
}

void SheetImportOps::Rows::add(const SheetImport::Row &r)
{
    // At replay the op's arguments exist already, so nothing is gathered and m_rows stays empty.
    if (!m_op.active() || m_op.replaying())
        return;
    // Tested before the append, with the new row counted in, so a run too large stops at the row
    // that breaks the limit.
    requireFits(m_rows.size() + 1);
    const auto [table, column] = nameTableOf(m_kind);
    // The amount was checked by the engine's own parse: exact units.
    const qint64 units = Money::parse(r.part(Part::Amount)).value_or(Money()).units();
    // A transfer's destination is an account like its source.
    m_rows.append(QCborArray{r.number, r.part(Part::Date), m_names.place(table, column, r.part(Part::Name)), units,
                             m_names.place(Account, AccountColumn, r.part(Part::Account)),
                             m_names.place(Member, MemberColumn, r.part(Part::Member)), r.part(Part::Remark)});
}

// A scope that is not active also leaves by the first test, since add() gathered nothing for it.
void SheetImportOps::Rows::finish()
{
    // A run that books nothing records nothing; replayed, the op is stored whatever it booked.
    if (m_rows.isEmpty() && !m_op.replaying())
        return;
    m_op.finish([&] {
        return QCborMap{{QStringLiteral("kind"), m_kind.word},
                        {QStringLiteral("names"), m_names.refs(m_dm, m_op)},
                        {QStringLiteral("rows"), m_rows}};
    });
}

void SheetImportOps::applyRun(sync::ReplayContext &op)
{
    const ImportKind *kind = ImportKind::byWord(op.text("kind"));
    if (!kind)
        throw std::invalid_argument("a sheet import op of no import kind");
    const QStringList names = ImportOpArgs::resolve(op, op.list("names"));
    const QCborArray given = op.list("rows");
    QList<SheetImport::Row> rows;
    rows.reserve(given.size());
    for (const QCborValue &v : given) {
        const QCborArray a = v.toArray();
        // toArray() gives an empty array for any other kind of value, so the size test refuses
        // that too. Places 2, 4 and 5 are left to ImportOpArgs::at().
        if (a.size() != 7 || !a.at(1).isString() || !a.at(3).isInteger() || !a.at(6).isString())
            throw std::invalid_argument("a sheet import op's row is malformed");
        SheetImport::Row r{int(a.at(0).toInteger()), {}};
        r.parts[Part::Date] = a.at(1).toString();
        r.parts[Part::Name] = ImportOpArgs::at(names, a.at(2));
        // A Row carries its amount as text, so the units are written out again.
        r.parts[Part::Amount] = Money::fromUnits(a.at(3).toInteger()).toPlain();
        r.parts[Part::Account] = ImportOpArgs::at(names, a.at(4));
        r.parts[Part::Member] = ImportOpArgs::at(names, a.at(5));
        r.parts[Part::Remark] = a.at(6).toString();
        rows.append(r);
    }
    // Goes straight to booking: the rows were checked in the run that recorded them.
    SheetImport(op.dm(), *kind).book(rows);
}

} // namespace orvalo
