/*
 * Shows the records of one open-amount row in a paged list and deletes the current one from the
 * popup.
 */
#include "debts/TfrmRecords.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "debts/logic/OpenAmountRecords.h"

#include <QVBoxLayout>

namespace orvalo {

TfrmRecords::TfrmRecords(TfrmDM &dm, const OpenAmountKind &kind, qint64 id, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_kind(kind)
{
    setWindowTitle(kind.recordWord + QStringLiteral("记录"));
    // The parent row's id is used only to build this query and is not kept.
    auto *model = new PagedTableModel(dm.db(), OpenAmountRecords(dm, kind).recordsQuery(id), this);
    m_frame = new ListFrame(model, nullptr, {}, this);
    m_frame->addPopupItem(QStringLiteral("删除 &D"), [this] { removeRecord(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    resize(640, 320);
}

void TfrmRecords::removeRecord()
{
    // The id passed in is the record's own, not the parent row's.
    m_frame->removeCurrent([this](qint64 recordId) { OpenAmountRecords(m_dm, m_kind).remove(recordId); });
}

} // namespace orvalo
