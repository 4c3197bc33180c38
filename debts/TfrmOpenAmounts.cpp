/*
 * Builds the entry window for one kind of open amount and turns its popup commands into dialogs
 * and use-case calls. The overrides store, erase, checkErase and eraseAll each make a short-lived
 * OpenAmounts from the database module and the kind, so no row data is kept between calls.
 * Commands on a single row first read it through currentRow, work on that copy, and call Ref with
 * its id where the row may have changed.
 */
#include "debts/TfrmOpenAmounts.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "debts/TfrmBList.h"
#include "debts/TfrmChangeAmount.h"
#include "debts/TfrmOpenAmounts_Q.h"
#include "debts/TfrmRecordDialog.h"
#include "debts/TfrmRecords.h"
#include "debts/TfrmReturnDialog.h"
#include "debts/logic/OpenAmountRecords.h"
#include "plans/ReminderBoxes.h"

#include <QMenu>

namespace orvalo {

namespace {

// The keys given here are the ones store reads back from the panel, so a renamed key must change
// in both places. Date, name and amount take labels and columns from the kind; account, member and
// remark are the same for the three kinds.
QList<EntryPanel::Field> fields(const OpenAmountWindowKind &k)
{
    using Kind = EntryPanel::Kind;
    const OpenAmountKind &o = k.kind;
    return {
        {QStringLiteral("date"), k.dateLabel, o.dateColumn, Kind::Date},
        {QStringLiteral("name"), k.nameLabel, o.nameColumn, Kind::Names, k.names, o.nameTableColumn, o.nameTable,
         k.defaultName},
        {QStringLiteral("amount"), k.amountLabel, o.moneyColumn},
        {QStringLiteral("account"), QStringLiteral("账户名称："), QStringLiteral("AName"), Kind::Names,
         LookupKind::Accounts, QStringLiteral("AName"), QStringLiteral("SAccount"), &DefaultItems::AName},
        {QStringLiteral("member"), QStringLiteral("家庭成员："), QStringLiteral("FName"), Kind::Names,
         LookupKind::FamilyMembers, QStringLiteral("FName"), QStringLiteral("SFamily"), &DefaultItems::FName},
        {QStringLiteral("remark"), QStringLiteral("备        注："), QStringLiteral("Remark")},
    };
}

} // namespace

// The base is initialised before m_kind, so its arguments use the parameter. The window keeps only
// a reference to the kind, which must outlive it. kind.openOnly is a pointer to member that picks
// this kind's own setting: when it is set the window starts with open rows only, otherwise
// unfiltered.
TfrmOpenAmounts::TfrmOpenAmounts(WindowContext &ctx, const OpenAmountWindowKind &kind, QWidget *parent)
    : EntryWindow(ctx,
                  {kind.kind.word, kind.group, fields(kind), OpenAmounts(ctx.dm, kind.kind).listing(),
                   ctx.values.DefaultItems.*kind.openOnly ? EntryFilter::only(EntryFilter::Remaining::Open)
                                                          : EntryFilter()},
                  parent),
      m_kind(kind)
{
    ListFrame *f = frame();
    f->addPopupItem(kind.recordItem, [this] { recordCommand(); });
    f->addPopupItem(kind.recordsItem, [this] { recordsCommand(); });
    f->popup()->addSeparator();
    f->addPopupItem(kind.increaseItem, [this] { changeCommand(true); });
    f->addPopupItem(kind.decreaseItem, [this] { changeCommand(false); });
    f->addPopupItem(kind.changesItem, [this] { changesCommand(); });
    f->popup()->addSeparator();
    // Each of these three builds a fresh filter, so conditions from an earlier query are not
    // carried over.
    f->addPopupItem(kind.openItem, [this] { setFilter(EntryFilter::only(EntryFilter::Remaining::Open)); }, false);
    f->addPopupItem(kind.settledItem, [this] { setFilter(EntryFilter::only(EntryFilter::Remaining::Settled)); }, false);
    f->addPopupItem(kind.allItem, [this] { setFilter(EntryFilter()); }, false);
    // The popup is the only place here that limits writing off to credits; writeOffCommand does
    // not check the kind itself.
    if (kind.kind.id == OpenAmountKind::Credit) {
        f->popup()->addSeparator();
        f->addPopupItem(QStringLiteral("坏账 &H"), [this] { writeOffCommand(); });
    }
    myTXWhenShown(ctx, kind.kind.word, this);
}

// Reads the row by id instead of from the list's cells. The result stays empty when there is no
// current row or the read fails before assigning, so callers need one test for both.
std::optional<OpenAmounts::Row> TfrmOpenAmounts::currentRow()
{
    std::optional<OpenAmounts::Row> row;
    if (frame()->hasRow())
        guarded(this, [&] { row = OpenAmounts(m_ctx.dm, m_kind.kind).row(currentId()); });
    return row;
}

qint64 TfrmOpenAmounts::store(qint64 id, bool isNew)
{
    // All six members of the input are strings, so a wrong order here would still compile: date,
    // name, amount, account, member, remark.
    const EntryPanel &p = *panel();
    const OpenAmountInput input{p.text(QStringLiteral("date")),    p.text(QStringLiteral("name")),
                                p.text(QStringLiteral("amount")),  p.text(QStringLiteral("account")),
                                p.text(QStringLiteral("member")),  p.text(QStringLiteral("remark"))};
    OpenAmounts rows(m_ctx.dm, m_kind.kind);
    if (isNew)
        return rows.save(input);
    rows.modify(id, input);
    return id;
}

void TfrmOpenAmounts::erase(qint64 id)
{
    OpenAmounts(m_ctx.dm, m_kind.kind).remove(id);
}

void TfrmOpenAmounts::checkErase(qint64 id)
{
    OpenAmounts(m_ctx.dm, m_kind.kind).requireRemovable(id);
}

void TfrmOpenAmounts::eraseAll(const EntryFilter &filter)
{
    OpenAmounts(m_ctx.dm, m_kind.kind).removeAll(filter);
}

void TfrmOpenAmounts::openQuery()
{
    // The dialog sets the window's filter through its own callback, so the result of exec is not
    // needed.
    TfrmOpenAmounts_Q(m_ctx.dm, m_kind, *this).exec();
}

void TfrmOpenAmounts::recordCommand()
{
    const auto row = currentRow();
    // An open amount of 0 means the row is settled, and no dialog opens.
    if (!row || row->amount.isZero())
        return;
    bool saved = false;
    // An investment return has two amounts, principal and profit, and so needs its own dialog;
    // debts and credits share the one with a single amount.
    if (m_kind.kind.id == OpenAmountKind::Investment) {
        TfrmReturnDialog dialog(m_ctx.dm, *row, this);
        saved = dialog.exec() == QDialog::Accepted;
    } else {
        TfrmRecordDialog dialog(m_ctx.dm, m_kind.kind, *row, this);
        saved = dialog.exec() == QDialog::Accepted;
    }
    if (saved)
        Ref(row->id);
}

void TfrmOpenAmounts::recordsCommand()
{
    const auto row = currentRow();
    if (!row)
        return;
    TfrmRecords dialog(m_ctx.dm, m_kind.kind, row->id, this);
    dialog.exec();
    // Runs whatever the dialog's result, because records may have been deleted while it was open.
    Ref(row->id);
}

void TfrmOpenAmounts::changeCommand(bool increase)
{
    const auto row = currentRow();
    if (!row)
        return;
    TfrmChangeAmount dialog(m_ctx.dm, m_kind, *row, increase, this);
    if (dialog.exec() == QDialog::Accepted)
        Ref(row->id);
}

void TfrmOpenAmounts::changesCommand()
{
    const auto row = currentRow();
    if (!row)
        return;
    TfrmBList viewer(m_ctx.dm, m_kind.kind, row->id, this);
    viewer.exec();
}

void TfrmOpenAmounts::writeOffCommand()
{
    const auto row = currentRow();
    if (!row)
        return;
    if (!Messages::ask(this, QStringLiteral("确认该债权为坏账吗？该操作将不可恢复！"), QStringLiteral("删除")))
        return;
    // The result is not used: Ref follows whether or not the write-off went through.
    validated(this, [&] { OpenAmountRecords(m_ctx.dm, m_kind.kind).writeOff(row->id); });
    Ref(row->id);
}

} // namespace orvalo
