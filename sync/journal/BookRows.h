#pragma once

#include <QCborValue>
#include <QStringList>

namespace orvalo {
class Database;
class Statement;
}

namespace orvalo::sync {

// The columns of a replicated table as this program's schema has them, ID first.
QStringList columnsOf(const QString &table);
// A value of the current row as CBOR (null, integer, text or bytes); a real refuses.
QCborValue cellOf(const Statement &st, int column);
// Binds a CBOR value read back by cellOf.
void bindCell(Statement &st, int index, const QCborValue &value);

// A column of a replicated row that holds another row's local ID: in the table named, or in the
// table whose name the row holds in tableColumn.
struct RowReference
{
    const char *table, *column;
    const char *target;      // the referenced table, or nullptr
    const char *tableColumn; // the column naming it, when target is nullptr
};
const QList<RowReference> &rowReferences();

} // namespace orvalo::sync
