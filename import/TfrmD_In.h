#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports income from a workbook.
class TfrmD_In : public TfrmD_Import
{
public:
    explicit TfrmD_In(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Income), parent)
    {
    }
};

} // namespace orvalo
