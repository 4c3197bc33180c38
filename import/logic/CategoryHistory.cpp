#include "import/logic/CategoryHistory.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "entries/logic/PostingKind.h"

namespace orvalo {

QString CategoryHistory::wordOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    return space < 0 ? trimmed : trimmed.left(space);
}

void CategoryHistory::load(bool income)
{
    m_loaded[income] = true;
    const PostingKind &kind = income ? PostingKind::income() : PostingKind::expense();
    // The latest, newest first as the book's index gives them (no sort); postings without a remark
    // say nothing and are passed over unread.
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT Remark, %1 FROM (SELECT Remark, %1 FROM %2 WHERE BName = ? "
                                                    "ORDER BY ID DESC LIMIT ?) WHERE Remark <> ''")
                                         .arg(kind.nameColumn, kind.table));
    st.bindAll(m_dm.book(), qint64(Consulted));
    QList<std::pair<QString, QString>> latest; // word and category, newest first
    while (st.next()) {
        QString word = wordOf(st.text(0));
        if (!word.isEmpty() && !st.utf8(1).isEmpty() && (m_asked.isEmpty() || m_asked.contains(word)))
            latest.append({std::move(word), st.text(1)});
    }
    // Counted oldest first, so a later posting wins a tie.
    QHash<QString, Tally> &byWord = m_byWord[income];
    for (auto it = latest.crbegin(); it != latest.crend(); ++it) {
        Tally &t = byWord[it->first];
        const int n = ++t.counts[it->second];
        if (n >= t.bestCount) {
            t.best = it->second;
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
