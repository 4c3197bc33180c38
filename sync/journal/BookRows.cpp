/*
 * Gives the sync code its view of a stored row: which columns a table has, how a cell turns into a
 * CBOR value and back, and which columns hold local IDs of other rows. cellOf() and bindCell() are
 * counterparts, and both throw on a type outside null, integer, text and bytes rather than convert
 * it. The references are a fixed list, matched by table and column name.
 */
#include "sync/journal/BookRows.h"

#include "core/Schema.h"
#include "core/Statement.h"

#include <stdexcept>

namespace orvalo::sync {

QStringList columnsOf(const QString &table)
{
    for (const Schema::Table &t : Schema::tables())
        if (table == QLatin1String(t.name)) {
            QStringList names;
            for (const Schema::Column &c : t.columns)
                names << QLatin1String(c.name);
            return names;
        }
    throw std::invalid_argument("no such table");
}

QCborValue cellOf(const Statement &st, int column)
{
    switch (st.held(column)) {
    case Statement::Held::Null:
        return QCborValue(nullptr);
    case Statement::Held::Integer:
        return QCborValue(st.integer(column));
    case Statement::Held::Text:
        return QCborValue(st.text(column));
    case Statement::Held::Blob:
        return QCborValue(st.bytes(column));
    case Statement::Held::Real:
        break;
    }
    throw std::runtime_error("a replicated row holds a real number");
}

// The type of the value picks the bind. A null QByteArray is swapped for an empty non-null one, so
// bind() is not handed a null array for an empty blob. CBOR undefined does not count as null and
// throws.
void bindCell(Statement &st, int index, const QCborValue &value)
{
    if (value.isInteger())
        st.bind(index, value.toInteger());
    else if (value.isString())
        st.bind(index, value.toString());
    else if (value.isByteArray())
        st.bind(index, value.toByteArray().isNull() ? QByteArray("") : value.toByteArray());
    else if (value.isNull())
        st.bindNull(index);
    else
        throw std::invalid_argument("a row value of no known type");
}

const QList<RowReference> &rowReferences()
{
    static const QList<RowReference> all{
        {"BorrowR", "BID", "Borrow", nullptr},     {"DebtR", "DID", "Debt", nullptr},
        {"TTableR", "TID", "TTable", nullptr},     {"BList", "BID", "Borrow", nullptr},
        {"DList", "DID", "Debt", nullptr},         {"TList", "TID", "TTable", nullptr},
        {"UList", "theID", nullptr, "theT"},       {"UBill", "theID", nullptr, "theT"},
        {"URefund", "theID", nullptr, "theT"},     {"URefund", "theOrigID", nullptr, "theOrigT"},
        {"UStatement", "theID", nullptr, "theT"},
    };
    return all;
}

} // namespace orvalo::sync
