/*
 * Shows the amount changes of one row: changesQuery(id) feeds a paged model, and the list frame
 * displays it.
 */
#include "debts/TfrmBList.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "debts/logic/OpenAmounts.h"

#include <QVBoxLayout>

namespace orvalo {

TfrmBList::TfrmBList(TfrmDM &dm, const OpenAmountKind &kind, qint64 id, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("增减") + kind.word + QStringLiteral("记录"));
    // The OpenAmounts object is a temporary that only supplies the query; it is gone after this
    // statement.
    auto *model = new PagedTableModel(dm.db(), OpenAmounts(dm, kind).changesQuery(id), this);
    m_frame = new ListFrame(model, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    resize(640, 320);
}

} // namespace orvalo
