#pragma once

#include "masterdata/TfrmNameList.h"
#include "masterdata/logic/NameList.h"

namespace orvalo {

// The income categories of the open book.
class TfrmIn_Manage : public TfrmNameList
{
public:
    explicit TfrmIn_Manage(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmNameList(ctx, NameList::get(NameList::Income), parent)
    {
    }
};

} // namespace orvalo
