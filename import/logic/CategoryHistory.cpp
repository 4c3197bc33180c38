#include "import/logic/CategoryHistory.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "entries/logic/PostingKind.h"

namespace orvalo {

QString CategoryHistory::wordOf(const QString &text)
{
    return text.trimmed().section(QLatin1Char(' '), 0, 0);
}

void CategoryHistory::load(bool income)
{
    m_loaded[income] = true;
    const PostingKind &kind = income ? PostingKind::income() : PostingKind::expense();
    // Oldest first among the latest, so a later posting wins a tie.
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT Remark, %1 FROM (SELECT ID, Remark, %1 FROM %2 WHERE BName = ? "
                                                    "ORDER BY ID DESC LIMIT ?) ORDER BY ID")
                                         .arg(kind.nameColumn, kind.table));
    st.bindAll(m_dm.book(), qint64(Consulted));
    QHash<QString, Tally> &byWord = m_byWord[income];
    while (st.next()) {
        const QString word = wordOf(st.text(0));
        const QString category = st.text(1);
        if (word.isEmpty() || category.isEmpty())
            continue;
        Tally &t = byWord[word];
        const int n = ++t.counts[category];
        if (n >= t.bestCount) {
            t.best = category;
            t.bestCount = n;
        }
    }
}

QString CategoryHistory::propose(const QString &counterparty, bool income)
{
    if (!m_loaded[income])
        load(income);
    const auto found = m_byWord[income].constFind(wordOf(counterparty));
    return found == m_byWord[income].cend() ? QString() : found->best;
}

} // namespace orvalo
