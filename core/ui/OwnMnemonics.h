#pragma once

class QWidget;

namespace orvalo {

// Alt+letter presses the window's own button of that mnemonic ("删除（&D）") even when a menu of
// the main window has the same letter ("导入【&D】"), which would otherwise take the key.
void preferOwnMnemonics(QWidget *window);

} // namespace orvalo
