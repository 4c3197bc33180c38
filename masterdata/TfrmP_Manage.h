#pragma once

#include "masterdata/TfrmNameList.h"
#include "masterdata/logic/NameList.h"

namespace orvalo {

// The contacts of the open book.
class TfrmP_Manage : public TfrmNameList
{
public:
    explicit TfrmP_Manage(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmNameList(ctx, NameList::get(NameList::Contacts), parent)
    {
    }
};

} // namespace orvalo
