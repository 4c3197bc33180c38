/*
 * Fits account transfers into the shared entry window by supplying the fields, the opening filter
 * and the engine calls. EntryWindow decides when to call the overrides; each makes a short-lived
 * Transfers object on the data module, so no engine state is kept between calls. The keys given in
 * fields are the ones store reads back from the panel.
 */
#include "entries/TfrmChangeT.h"

#include "core/ui/WindowContext.h"
#include "entries/TfrmChangeT_Q.h"
#include "entries/logic/Transfers.h"

namespace orvalo {

namespace {

// List order sets both tab order and position, two fields to a line. A free function can be called
// while the base class is still being constructed.
QList<EntryPanel::Field> fields()
{
    using Kind = EntryPanel::Kind;
    const QString account = QStringLiteral("AName"), accounts = QStringLiteral("SAccount");
    // The account lists keep their text on 新增; only the member has a default.
    return {
        {QStringLiteral("date"), QStringLiteral("转账日期："), QStringLiteral("CDate"), Kind::Date},
        {QStringLiteral("source"), QStringLiteral("原  账  户："), QStringLiteral("OldN"), Kind::Names,
         LookupKind::Accounts, account, accounts},
        {QStringLiteral("destination"), QStringLiteral("到账账户："), QStringLiteral("NewN"), Kind::Names,
         LookupKind::Accounts, account, accounts},
        {QStringLiteral("amount"), QStringLiteral("金        额："), QStringLiteral("CMoney")},
        {QStringLiteral("member"), QStringLiteral("家庭成员："), QStringLiteral("FName"), Kind::Names,
         LookupKind::FamilyMembers, QStringLiteral("FName"), QStringLiteral("SFamily"), &DefaultItems::FName},
        {QStringLiteral("remark"), QStringLiteral("备        注："), QStringLiteral("Remark")},
    };
}

} // namespace

// D_C chooses only the opening filter: this month when set, otherwise all records. The popup can
// change it later.
TfrmChangeT::TfrmChangeT(WindowContext &ctx, QWidget *parent)
    : EntryWindow(ctx,
                  {QStringLiteral("转账"), QStringLiteral("账户转帐"), fields(), Transfers(ctx.dm).listing(),
                   ctx.values.DefaultItems.D_C ? EntryFilter::thisMonth() : EntryFilter()},
                  parent)
{
    addPeriodPopup();
}

qint64 TfrmChangeT::store(qint64 id, bool isNew)
{
    const EntryPanel &p = *panel();
    // Filled by position, so these values must stay in the member order of TransferInput.
    const TransferInput input{p.text(QStringLiteral("date")),        p.text(QStringLiteral("source")),
                              p.text(QStringLiteral("destination")), p.text(QStringLiteral("amount")),
                              p.text(QStringLiteral("member")),      p.text(QStringLiteral("remark"))};
    Transfers transfers(m_ctx.dm);
    // Saving yields the new ID; a modify hands back the one it was given, so the window can select
    // the row either way.
    if (isNew)
        return transfers.save(input);
    transfers.modify(id, input);
    return id;
}

void TfrmChangeT::erase(qint64 id)
{
    Transfers(m_ctx.dm).remove(id);
}

void TfrmChangeT::eraseAll(const EntryFilter &filter)
{
    Transfers(m_ctx.dm).removeAll(filter);
}

void TfrmChangeT::openQuery()
{
    // exec blocks until the dialog closes, so the reference to this window stays valid throughout.
    TfrmChangeT_Q dialog(m_ctx.dm, *this);
    dialog.exec();
}

} // namespace orvalo
