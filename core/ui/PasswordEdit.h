#pragma once

class QWidget;

namespace orvalo {

// A line edit for passwords: at most 20 characters, shown as at signs.
void makePasswordEdit(QWidget *lineEdit);

} // namespace orvalo
