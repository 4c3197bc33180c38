#pragma once

#include <QStringList>

namespace orvalo::test {

// The text of each page of a PDF, read back by poppler's pdftotext.
QStringList pdfPages(const QString &path);

} // namespace orvalo::test
