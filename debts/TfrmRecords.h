#pragma once

#include "debts/logic/OpenAmountKind.h"

#include <QDialog>

namespace orvalo {

class ListFrame;
class TfrmDM;

// The records of one row, newest first, with "删除 &D": repayments ("还债记录", TfrmBorrow_V),
// collections ("收债记录", TfrmDebt_V) or returns ("收益记录", TfrmTZ_V).
class TfrmRecords : public QDialog
{
    Q_OBJECT
public:
    TfrmRecords(TfrmDM &dm, const OpenAmountKind &kind, qint64 id, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    // "删除 &D": asks, then deletes the current record.
    void removeRecord();

private:
    TfrmDM &m_dm;
    const OpenAmountKind &m_kind;
    ListFrame *m_frame;
};

} // namespace orvalo
