#pragma once

#include "masterdata/logic/NameList.h"

#include <QString>

namespace orvalo {

class TfrmDM;

// Steps every master-data list shares. Callers own the transaction.
namespace MasterRows {

// True when another row of the open book's list (other than exceptId) has the name, in any ASCII letter case.
bool nameTaken(TfrmDM &dm, const QString &table, const QString &nameColumn, const QString &name,
               qint64 exceptId = 0);
// Rewrites old to new in every target column of the open book.
void rename(TfrmDM &dm, const QList<RenameTarget> &targets, const QString &oldName, const QString &newName);
// Deletes one row of the open book.
void remove(TfrmDM &dm, const QString &table, qint64 id);

// The quick-code and use-count corrections; each is one transaction.
void setQuickCode(TfrmDM &dm, const QString &table, qint64 id, const QString &code);
void setUseCount(TfrmDM &dm, const QString &table, qint64 id, const QString &countText);
// Enables or disables a row ("启用" / "停用").
void setState(TfrmDM &dm, const QString &table, qint64 id, bool enabled);

} // namespace MasterRows
} // namespace orvalo
