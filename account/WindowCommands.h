#pragma once

namespace orvalo {

class TfrmMain;

// Binds the menu commands whose windows exist; the others stay disabled.
void bindWindowCommands(TfrmMain &main);

} // namespace orvalo
