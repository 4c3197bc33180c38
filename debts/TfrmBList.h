#pragma once

#include "debts/logic/OpenAmountKind.h"

#include <QDialog>

namespace orvalo {

class ListFrame;
class TfrmDM;

// The amount changes of one row, newest first, read only: "增减债务记录", "增减债权记录", "增减投资记录".
class TfrmBList : public QDialog
{
    Q_OBJECT
public:
    TfrmBList(TfrmDM &dm, const OpenAmountKind &kind, qint64 id, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }

private:
    ListFrame *m_frame;
};

} // namespace orvalo
