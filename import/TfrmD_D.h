#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports credits from a workbook.
class TfrmD_D : public TfrmD_Import
{
public:
    explicit TfrmD_D(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Credit), parent)
    {
    }
};

} // namespace orvalo
