/*
 * Describes the three name conditions of the query dialog and passes the finished filter to the
 * window. The callback holds the window by reference, so the window must outlive the dialog;
 * captions and the category lookup come from the kind.
 */
#include "entries/TfrmPostings_Q.h"

#include "entries/EntryWindow.h"

namespace orvalo {

TfrmPostings_Q::TfrmPostings_Q(TfrmDM &dm, const PostingWindowKind &kind, EntryWindow &window)
    : EntryQueryDialog(
          dm, kind.kind.word + QStringLiteral("查询"), kind.kind.word + QStringLiteral("日期"),
          {{QStringLiteral("category"), kind.kind.categoryTitle, kind.categories, kind.kind.nameColumn,
            kind.kind.categoryTable},
           {QStringLiteral("account"), QStringLiteral("账户名称"), LookupKind::Accounts, QStringLiteral("AName"),
            QStringLiteral("SAccount")},
           {QStringLiteral("member"), QStringLiteral("家庭成员"), LookupKind::FamilyMembers, QStringLiteral("FName"),
            QStringLiteral("SFamily")}},
          [&window](const EntryFilter &filter) { window.setFilter(filter); }, &window)
{
}

} // namespace orvalo
