#pragma once

class QLineEdit;

namespace orvalo {

// An amount box: at most 10 characters, digits and a point only (and a minus sign where a loss
// may be typed). The logic still checks that the text is a decimal number.
void makeAmountEdit(QLineEdit *edit, bool signAllowed = false);

} // namespace orvalo
