#pragma once

#include "masterdata/TfrmNameList.h"
#include "masterdata/logic/NameList.h"

namespace orvalo {

// The expense categories of the open book.
class TfrmOut_Manage : public TfrmNameList
{
public:
    explicit TfrmOut_Manage(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmNameList(ctx, NameList::get(NameList::Expense), parent)
    {
    }
};

} // namespace orvalo
