#pragma once

class QButtonGroup;

namespace orvalo {

// In a group of radio buttons the four arrow keys choose: Right and Down the next button, Left and
// Up the one before, going round, whichever way the buttons are laid out.
void arrowsChoose(QButtonGroup *group);

} // namespace orvalo
