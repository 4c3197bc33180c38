#pragma once

#include <QStringList>

namespace orvalo {

class TfrmDM;

// The names of the open book (enabled ones, where the table has a state) whose name or quick code
// contains the text, ignoring the case of ASCII letters, at most limit of them. The best matches
// come first: the name or quick code equal to the text, then those beginning with it, then the
// rest; each group in the book's list order (ListOrder).
QStringList matchingNames(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table,
                          int limit);

// When the text is no name of the list yet (saving would create it) but the quick code of enabled
// names or the beginning of one: the enabled names whose quick code holds it, best match first.
// Empty otherwise.
QStringList namesCodedAs(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table);

} // namespace orvalo
