#pragma once

namespace orvalo {

class SyncDriver;
class TfrmMain;

// Binds the menu commands whose windows exist; the others stay disabled.
void bindWindowCommands(TfrmMain &main);
// Clicks on the dashboard's pictures open the windows behind their figures.
void bindDashboardPictures(TfrmMain &main);
// 同步设置, 立即同步 and 同步冲突, over the driver that syncs in the background.
void bindSyncCommands(TfrmMain &main, SyncDriver &driver);
// At start-up: the first-book wizard on an empty database, else the open-book dialog.
void openBookDialogAtStart(TfrmMain &main);

} // namespace orvalo
