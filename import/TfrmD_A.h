#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports account transfers from a workbook.
class TfrmD_A : public TfrmD_Import
{
public:
    explicit TfrmD_A(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Transfer), parent)
    {
    }
};

} // namespace orvalo
