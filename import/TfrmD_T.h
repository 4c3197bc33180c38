#pragma once

#include "import/TfrmD_Import.h"

namespace orvalo {

// Imports investments from a workbook.
class TfrmD_T : public TfrmD_Import
{
public:
    explicit TfrmD_T(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmD_Import(ctx, ImportKind::get(ImportKind::Investment), parent)
    {
    }
};

} // namespace orvalo
