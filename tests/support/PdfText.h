#pragma once

#include <QStringList>

namespace orvalo::test {

// The text of each page of a PDF, read back by poppler's pdftotext as it stands in the file's text
// layer: what a search finds and a copy gives.
QStringList pdfPages(const QString &path);

} // namespace orvalo::test
