#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports expenses from a workbook.
class TfrmD_Out : public TfrmD_Import
{
public:
    explicit TfrmD_Out(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Expense), parent)
    {
    }
};

} // namespace orvalo
