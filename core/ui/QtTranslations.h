#pragma once

namespace orvalo {

// Qt's own texts (standard buttons, file dialogs, the edit menus of text fields) in Chinese:
// the system's Chinese variant, Simplified Chinese for any other locale. Installed once.
void installQtTranslations();

} // namespace orvalo
