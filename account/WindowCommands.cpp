#include "account/WindowCommands.h"

#include "account/TfrmMain.h"

namespace orvalo {

void bindWindowCommands(TfrmMain &main)
{
    [[maybe_unused]] WindowContext &ctx = main.context();
    // Books and passwords, backup and restore.

    // Master data and settings.
}

} // namespace orvalo
