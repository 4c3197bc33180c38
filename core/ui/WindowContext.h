#pragma once

#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"

#include <functional>

class QPrinter;
class QWidget;

namespace orvalo {

class TfrmDM;

// What every window needs: the data services, the run-time values, the program folder,
// and the main window's services it may call.
struct WindowContext
{
    TfrmDM &dm;
    RunTimeValues &values;
    ProgramFolder folder;
    std::function<void()> mySum;               // recompute the dashboard
    std::function<void(QWidget *)> showChild;  // open a working window (closing the others)
    std::function<void(bool)> myShow;          // show or hide the book-dependent menus
    std::function<void(const QString &)> setCaption;
    std::function<void()> quit;                // end the program
    std::function<QPrinter *()> printer = {};  // the printer chosen in 打印设置; none: a default one
};

} // namespace orvalo
