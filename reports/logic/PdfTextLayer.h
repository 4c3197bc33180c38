#pragma once

#include <QString>

namespace orvalo::PdfTextLayer {

// Makes a PDF's text layer say the text its pages show. Qt's PDF writer names a glyph that a CJK
// font shares between a radical and an ideograph by the lower code point, the radical's, so that
// "收入" is found and copied as "收⼊"; this rewrites each font's ToUnicode map with the ideographs
// instead. The file is replaced whole, or left as it was when anything fails (std::runtime_error).
// Returns how many glyph names were mended.
int mend(const QString &path);

} // namespace orvalo::PdfTextLayer
