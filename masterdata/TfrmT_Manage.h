#pragma once

#include "masterdata/TfrmNameList.h"
#include "masterdata/logic/NameList.h"

namespace orvalo {

// The investment categories of the open book.
class TfrmT_Manage : public TfrmNameList
{
public:
    explicit TfrmT_Manage(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmNameList(ctx, NameList::get(NameList::Investment), parent)
    {
    }
};

} // namespace orvalo
