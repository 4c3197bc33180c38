#include "reports/logic/ListRows.h"

#include "core/Money.h"

namespace orvalo {

std::function<bool(QStringList &)> listRows(Database &db, const ListQuery &query, const QStringList &columns)
{
    constexpr int PageSize = 500;
    struct State
    {
        PagedQuery paged;
        QList<int> indexes;
        QList<QVariantList> page;
        int offset = 0, next = 0;
    };
    auto state = std::make_shared<State>(State{PagedQuery(db, query), {}, {}, 0, 0});
    for (const QString &column : columns)
        state->indexes << query.columnIndex(column);
    return [state, query](QStringList &row) {
        if (state->next == state->page.size()) {
            state->page = state->paged.page(state->offset, PageSize);
            state->offset += int(state->page.size());
            state->next = 0;
            if (state->page.isEmpty())
                return false;
        }
        const QVariantList &values = state->page[state->next++];
        row.clear();
        for (const int c : state->indexes) {
            const bool money = c >= 0 && query.columns[c].kind == ListQuery::Kind::Money;
            row << (c < 0 ? QString() : money ? Money::fromUnits(values[c].toLongLong()).toPlain() : values[c].toString());
        }
        return true;
    };
}

} // namespace orvalo
