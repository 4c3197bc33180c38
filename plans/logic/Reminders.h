#pragma once

#include "core/Money.h"
#include "core/PagedQuery.h"

#include <QCborValue>
#include <QString>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// A reminder as the window gathers it: the amount and hint as typed.
struct ReminderInput
{
    QString kind;
    QString member;
    QString amount;
    QString hint;
};

// The reminders (UWarn) of the open book. Every write is one transaction; a refused input
// names its field (FName, WMoney, Remark) and the exact message, and writes nothing.
class Reminders
{
public:
    explicit Reminders(TfrmDM &dm) : m_dm(dm) {}

    // The reminder window's grid: by kind, then member; book and ID hidden.
    static ListQuery list(TfrmDM &dm);

    qint64 create(const ReminderInput &input);
    // Only the amount and the hint of a reminder can change.
    void modify(qint64 id, const QString &amount, const QString &hint);
    void remove(qint64 id);
    void setEnabled(qint64 id, bool enabled);

private:
    static Money requireAmount(const QString &amount);
    // The user changes this reminder: its version is the op's base; its GID as the op carries it.
    QCborValue edited(sync::SyncOpScope &op, qint64 id);

    TfrmDM &m_dm;
};

} // namespace orvalo
