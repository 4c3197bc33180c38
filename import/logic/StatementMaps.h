#pragma once

#include "import/logic/StatementLayout.h"

#include <QList>

namespace orvalo {

class TfrmDM;

// The statement column maps the user made for banks without a built-in layout, saved in the open
// book under their names. Each change is one transaction; refusals throw ValidationError (fields
// "name", "date", "amount").
class StatementMaps
{
public:
    explicit StatementMaps(TfrmDM &dm) : m_dm(dm) {}

    QList<StatementLayout> all();
    // The built-in layouts, then the book's maps.
    QList<StatementLayout> layouts();
    // Adds the map, or changes the one of its name.
    void save(const StatementLayout &map);
    void remove(const QString &name);

private:
    TfrmDM &m_dm;
};

} // namespace orvalo
