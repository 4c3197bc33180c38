// The household's conflicts: listed the same on every device, resolved by an op of their own.
#include "cli/CommandList.h"
#include "cli/Session.h"
#include "cli/SyncCommands.h"
#include "sync/journal/SyncConflicts.h"

#include <QDateTime>

namespace orvalo::cli {

namespace {

QString hexOf(const sync::OpId &id)
{
    // This is the form in which sync conflicts prints an ID and sync resolve reads it back through
    // fromHex and fromBytes, so both directions have to change together.
    return QString::fromLatin1(id.toBytes().toHex());
}

QString timeOf(const sync::OpRecord &op)
{
    // UTC makes the text independent of the device's time zone. The ISO form drops the
    // milliseconds: 1500 gives 1970-01-01T00:00:01Z.
    return QDateTime::fromMSecsSinceEpoch(qint64(op.hlc.ms()), Qt::UTC).toString(Qt::ISODate);
}

const Option BookThatSyncs{.name = "book", .value = "B", .help = "the book that syncs (its password is read from ORVALO_PASSWORD)"};

} // namespace

void addSyncConflictCommands(CommandList &list)
{
    list.add({
        .words = {"sync", "conflicts"},
        .argumentRefusal = "sync conflicts takes only --book",
        .options = {BookThatSyncs},
        .help = "one row per conflict: ID, kind, how replay took it (won, skipped, refused), what lost (the version "
                "it replaced or that moved the row on, or why it was refused), device and time",
        .run =
            [](const Call &c) {
                c.arguments();
                Session &s = c.session;
                syncedge::openSyncedBook(s, c.value(QStringLiteral("book")));
                // Each row has six fields. The fourth is the ID of the version that lost or, when
                // there is none, the note, so the device and the time keep their places.
                for (const sync::SyncConflicts::Conflict &conflict : sync::SyncConflicts::list(s.dm()))
                    s.printRow({hexOf(conflict.op.id), conflict.op.kind, conflict.state,
                                conflict.lost ? hexOf(*conflict.lost) : conflict.note,
                                QString::fromLatin1(conflict.op.id.device.toBytes().toHex()), timeOf(conflict.op)});
            },
    });
    list.add({
        .words = {"sync", "resolve"},
        .arguments = {{.name = "ID", .help = "the conflict, as sync conflicts lists it"},
                      {.name = "CHOICE", .help = "keep (as it is), other (the version that lost, again) or again (the op)"}},
        .argumentRefusal = "sync resolve needs a conflict's ID and keep, other or again",
        .options = {BookThatSyncs},
        .help = "resolves a conflict on every device: keep the book as it is, apply the version that lost again, or "
                "apply a skipped or refused op again; either is a new operation of this device",
        .run =
            [](const Call &c) {
                const QStringList p = c.arguments();
                // fromHex reports no error of its own, so whether the ID is usable is known only
                // from the optional result of fromBytes.
                const auto id = sync::OpId::fromBytes(QByteArray::fromHex(p.at(0).toLatin1()));
                const auto choice = sync::SyncConflicts::choiceNamed(p.at(1));
                // Both values are checked before the database is opened, and the step below
                // dereferences them without another test.
                if (!id || !choice)
                    throw UsageError{QStringLiteral("sync resolve needs a conflict's ID and keep, other or again")};
                Session &s = c.session;
                syncedge::openSyncedBook(s, c.value(QStringLiteral("book")));
                syncedge::guarded([&] {
                    try {
                        // The choice is applied to the book opened above, so the synced book must
                        // be entered before this call.
                        sync::SyncConflicts::resolve(s.dm(), *id, *choice);
                    } catch (const std::invalid_argument &e) {
                        throw CommandError{QString::fromUtf8(e.what())};
                    }
                });
            },
    });
}

} // namespace orvalo::cli
