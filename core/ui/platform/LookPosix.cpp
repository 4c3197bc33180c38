#include "core/ui/platform/Look.h"

namespace orvalo {

void useCommonLook()
{
    // Fusion is Qt's style here already, and the desktop's font (fontconfig) covers Chinese with
    // its own Latin letters.
}

} // namespace orvalo
