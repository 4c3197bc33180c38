#pragma once

namespace orvalo {

class TfrmMain;

// Binds the menu commands whose windows exist; the others stay disabled.
void bindWindowCommands(TfrmMain &main);
// Clicks on the dashboard's pictures open the windows behind their figures.
void bindDashboardPictures(TfrmMain &main);
// At start-up: the first-book wizard on an empty database, else the open-book dialog.
void openBookDialogAtStart(TfrmMain &main);

} // namespace orvalo
