/*
 * Packs what an import op carries into CBOR and reads it back. While rows are booked, place()
 * collects the distinct names and hands out their indexes, and refs() then writes the collected
 * list through the op's scope. At replay, resolve() turns that list back into texts and at() looks
 * up a row's index in it. The field readers and linked() check what they are given and throw
 * std::invalid_argument on a mismatch.
 */
#include "import/logic/ImportOpArgs.h"

#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncOpScope.h"

#include <stdexcept>

namespace orvalo {

qsizetype ImportOpArgs::maxRows(int rowsPerRow)
{
    // The division rounds down, so rowsPerRow must not be zero: a limit of 5 with 2 rows each
    // would give 2.
    return sync::SyncJournal::MaxRowsPerTable / rowsPerRow;
}

void ImportOpArgs::requireFits(qsizetype rows, int rowsPerRow)
{
    if (rows > maxRows(rowsPerRow))
        throw ValidationError(QStringLiteral("rows"),
                              QStringLiteral("同步的账本一次最多导入 %1 条数据，请把文件分成几个较小的文件，逐个导入。\n没有导入任何数据。")
                                  .arg(maxRows(rowsPerRow)));
}

qint64 ImportOpArgs::place(const QString &table, const QString &column, const QString &text)
{
    // The separator keeps "AB" + "C" apart from "A" + "BC". The column is not part of the key, so
    // the first one given for a table and text is kept.
    const QString key = table + QChar(0x1f) + text;
    const auto found = m_places.constFind(key);
    if (found != m_places.constEnd())
        return *found;
    m_names.append({table, column, text});
    return *m_places.insert(key, m_names.size() - 1);
}

QCborArray ImportOpArgs::refs(TfrmDM &dm, sync::SyncOpScope &op) const
{
    QCborArray all;
    for (const Name &n : m_names)
        all.append(op.nameRef(n.table, n.column, dm.spelling(n.table, n.column, n.text)));
    return all;
}

QStringList ImportOpArgs::resolve(const sync::ReplayContext &op, const QCborArray &refs)
{
    QStringList names;
    names.reserve(refs.size());
    for (const QCborValue &ref : refs)
        names.append(op.name(ref));
    return names;
}

const QString &ImportOpArgs::at(const QStringList &names, const QCborValue &place)
{
    // toInteger() would also convert a double, so isInteger() is what refuses 1.0.
    const qint64 i = place.toInteger(-1);
    if (!place.isInteger() || i < 0 || i >= names.size())
        throw std::invalid_argument("an import op names no such name");
    return names[i];
}

namespace {

QCborValue field(const QCborMap &row, const char *key, bool (QCborValue::*is)() const)
{
    const QCborValue v = row.value(QLatin1String(key));
    if (!(v.*is)())
        throw std::invalid_argument(std::string("an import op's row lacks ") + key);
    return v;
}

} // namespace

QString ImportOpArgs::text(const QCborMap &row, const char *key)
{
    return field(row, key, &QCborValue::isString).toString();
}

qint64 ImportOpArgs::integer(const QCborMap &row, const char *key)
{
    return field(row, key, &QCborValue::isInteger).toInteger();
}

bool ImportOpArgs::flag(const QCborMap &row, const char *key)
{
    return field(row, key, &QCborValue::isBool).toBool();
}

QCborArray ImportOpArgs::linkRef(sync::SyncOpScope &op, const QString &table, qint64 id)
{
    return {table, op.rowRef(table, id)};
}

QList<SourceMatch::Candidate> ImportOpArgs::linked(const sync::ReplayContext &op, const QCborMap &line, const QString &date)
{
    const QCborValue ref = line.value(QStringLiteral("link"));
    if (ref.isUndefined())
        return {};
    // Anything but an array becomes an empty one here, which the size check below refuses.
    const QCborArray pair = ref.toArray();
    const QString table = pair.at(0).toString();
    // Only a posting can be linked to.
    if (pair.size() != 2 || (table != QLatin1String("InTable") && table != QLatin1String("OutTable") && table != QLatin1String("ChangeT")))
        throw std::invalid_argument("an import op's line linked to no posting");
    return {{table, op.row(table, pair.at(1)), date, {}}};
}

} // namespace orvalo
