#include "core/ui/platform/UiFont.h"

namespace orvalo {

void useReadableFont()
{
    // The desktop's font (fontconfig) already covers Chinese with its own Latin letters.
}

} // namespace orvalo
