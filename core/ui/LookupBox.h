#pragma once

#include <QStringList>

class QComboBox;

namespace orvalo {

class TfrmDM;

// An editable drop-down of names (at most 20 characters) that completes what is typed to the
// one name of the open book containing it, by name or quick code (mySelectCom).
void makeLookupBox(QComboBox *box, TfrmDM &dm, const QStringList &names, const QString &nameColumn,
                   const QString &table);

} // namespace orvalo
