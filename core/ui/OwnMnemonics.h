#pragma once

class QWidget;

namespace orvalo {

// Alt+letter presses the window's own button of that mnemonic ("删除（&D）") even when a menu of
// the main window has the same letter ("导入【&D】"), which would otherwise take the key.
void preferOwnMnemonics(QWidget *window);

// Presses the button with this Alt+letter in the window around a widget (a working window inside
// the main window counts as a window), as the key would; false when there is none.
bool pressOwnMnemonic(QWidget *widget, int key);

} // namespace orvalo
