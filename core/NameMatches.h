#pragma once

#include <QStringList>

namespace orvalo {

class TfrmDM;

// The names of the open book (enabled ones, where the table has a state) whose name or quick code
// contains the text, ignoring the case of ASCII letters; in pinyin order, at most limit of them.
QStringList matchingNames(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table,
                          int limit);

} // namespace orvalo
