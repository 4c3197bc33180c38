#pragma once

namespace orvalo {

// Makes the windows read the same on every system: Qt's Fusion style, which Linux shows (Windows'
// own style sets group-box titles on their frame), and a font that holds Chinese and Latin letters
// and digits alike (Windows' dialog font has no Chinese: the glyphs come from another font with
// other metrics, and where it is missing, as under Wine, digits fall back to a serif face).
// One implementation per system (LookPosix.cpp, LookWindows.cpp). Call once the QApplication exists.
void useCommonLook();

} // namespace orvalo
