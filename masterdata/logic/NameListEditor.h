#pragma once

#include "masterdata/logic/NameList.h"

#include <QString>

namespace orvalo {

class TfrmDM;

// Creating, modifying (with the rename carried into its targets) and deleting the rows of one
// category or contact list. Each call is one transaction; ValidationError names the name column.
class NameListEditor
{
public:
    NameListEditor(TfrmDM &dm, const NameList &list) : m_dm(dm), m_list(list) {}

    qint64 create(const QString &name, const QString &remark);
    void modify(qint64 id, const QString &name, const QString &remark);
    void remove(qint64 id);

private:
    void requireName(const QString &name) const;

    TfrmDM &m_dm;
    const NameList &m_list;
};

} // namespace orvalo
