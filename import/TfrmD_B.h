#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports debts from a workbook.
class TfrmD_B : public TfrmD_Import
{
public:
    explicit TfrmD_B(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Debt), parent)
    {
    }
};

} // namespace orvalo
