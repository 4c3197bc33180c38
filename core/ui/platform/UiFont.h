#pragma once

namespace orvalo {

// Gives every widget a font that holds Chinese and Latin letters and digits alike, so windows read
// the same on every system. Linux's desktop font does already; on Windows the system's dialog font
// has no Chinese (the glyphs come from another font with other metrics, cutting group-box titles)
// and, where it is missing, digits fall back to a serif face. One implementation per system
// (UiFontPosix.cpp, UiFontWindows.cpp). Call once the QApplication exists.
void useReadableFont();

} // namespace orvalo
