/*
 * Builds the posting window for either kind and hands its edits to Postings. The panel's fields
 * and the grid's listing are made from the kind once, in the constructor. Each store, check or
 * erase creates its own short-lived Postings, so no booking state lasts between calls.
 */
#include "entries/TfrmPostings.h"

#include "core/ui/WindowContext.h"
#include "entries/logic/Postings.h"
#include "plans/ReminderBoxes.h"

namespace orvalo {

namespace {

QList<EntryPanel::Field> fields(const PostingWindowKind &k)
{
    using Kind = EntryPanel::Kind;
    const PostingKind &p = k.kind;
    // The first text of each field is the key that store() reads it back by, so the two must
    // change together.
    return {
        {QStringLiteral("date"), p.word + QStringLiteral("日期："), p.dateColumn, Kind::Date},
        {QStringLiteral("category"), p.categoryTitle + QStringLiteral("："), p.nameColumn, Kind::Names, k.categories,
         p.nameColumn, p.categoryTable, k.defaultCategory},
        {QStringLiteral("amount"), QStringLiteral("金        额："), p.moneyColumn},
        {QStringLiteral("account"), QStringLiteral("账户名称："), QStringLiteral("AName"), Kind::Names,
         LookupKind::Accounts, QStringLiteral("AName"), QStringLiteral("SAccount"), &DefaultItems::AName},
        {QStringLiteral("member"), QStringLiteral("家庭成员："), QStringLiteral("FName"), Kind::Names,
         LookupKind::FamilyMembers, QStringLiteral("FName"), QStringLiteral("SFamily"), &DefaultItems::FName},
        {QStringLiteral("remark"), QStringLiteral("备        注："), QStringLiteral("Remark")},
    };
}

} // namespace

// The kind is kept by reference and must outlive the window. Its thisMonth is a member pointer
// that picks the DefaultItems setting deciding whether the list opens on this month or on all
// rows.
TfrmPostings::TfrmPostings(WindowContext &ctx, const PostingWindowKind &kind, QWidget *parent)
    : EntryWindow(ctx,
                  {kind.kind.word, kind.kind.word, fields(kind), Postings(ctx.dm, kind.kind).listing(),
                   ctx.values.DefaultItems.*kind.thisMonth ? EntryFilter::thisMonth() : EntryFilter()},
                  parent),
      m_kind(kind)
{
    addPeriodPopup();
    myTXWhenShown(ctx, kind.kind.word, this);
}

qint64 TfrmPostings::store(qint64 id, bool isNew)
{
    const EntryPanel &p = *panel();
    const PostingInput input{p.text(QStringLiteral("date")),    p.text(QStringLiteral("category")),
                             p.text(QStringLiteral("amount")),  p.text(QStringLiteral("account")),
                             p.text(QStringLiteral("member")),  p.text(QStringLiteral("remark"))};
    Postings postings(m_ctx.dm, m_kind.kind);
    // A new posting gives back the ID of its inserted row; a modified one keeps the ID it had.
    if (isNew)
        return postings.save(input);
    postings.modify(id, input);
    return id;
}

void TfrmPostings::erase(qint64 id)
{
    Postings(m_ctx.dm, m_kind.kind).remove(id);
}

// A return's profit or loss is refused before the question or the modify mode.
void TfrmPostings::checkErase(qint64 id)
{
    Postings(m_ctx.dm, m_kind.kind).requireOwnPosting(id);
}

// The rows that may not be erased may not be modified either, so one check serves both.
void TfrmPostings::checkModify(qint64 id)
{
    checkErase(id);
}

void TfrmPostings::eraseAll(const EntryFilter &filter)
{
    Postings(m_ctx.dm, m_kind.kind).removeAll(filter);
}

} // namespace orvalo
