#pragma once

#include "import/logic/SourceMatch.h"

#include <QCborArray>
#include <QCborMap>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>


namespace orvalo {

class TfrmDM;

namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// What an import's op carries beside its rows: the names, each once however many rows name it (rows
// refer to a name by its place in the op's list). The list is read at the op's finish, so a name the
// run created is carried by its new GID, and every name by the spelling the book keeps.
class ImportOpArgs
{
public:
    // The most rows one import op may book in a book that syncs, each row making at most that many
    // rows of one table (a transfer two log rows, any other posting one): an op numbers at most
    // MaxRowsPerTable of each table.
    static qsizetype maxRows(int rowsPerRow);
    // Refused (ValidationError) when an import of this many rows could not travel as one op.
    static void requireFits(qsizetype rows, int rowsPerRow);

    // The place of a name of a table (its column holding the text).
    qint64 place(const QString &table, const QString &column, const QString &text);
    // At the op's finish: the names as [GID or null, text].
    QCborArray refs(TfrmDM &dm, sync::SyncOpScope &op) const;
    // At replay: each name's current text, by place.
    static QStringList resolve(const sync::ReplayContext &op, const QCborArray &refs);
    // A name's text at replay by the place a row gives; refused when no such place.
    static const QString &at(const QStringList &names, const QCborValue &place);

    // A field of a row an op carries; a missing or mistyped one refuses the op (std::invalid_argument).
    static QString text(const QCborMap &row, const char *key);
    static qint64 integer(const QCborMap &row, const char *key);
    static bool flag(const QCborMap &row, const char *key);

    // A posting another source booked that a line is linked to: [table, GID] as the op carries it, and
    // back to the table and the local ID at replay (RowMissing when it is not in the book).
    static QCborArray linkRef(sync::SyncOpScope &op, const QString &table, qint64 id);
    // The line's link as a candidate chosen (none when the line books anew).
    static QList<SourceMatch::Candidate> linked(const sync::ReplayContext &op, const QCborMap &line, const QString &date);

private:
    struct Name
    {
        QString table, column, text;
    };
    QList<Name> m_names;
    QHash<QString, qint64> m_places;
};

} // namespace orvalo
