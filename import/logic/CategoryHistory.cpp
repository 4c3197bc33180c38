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
    Database &db = m_dm.db();
    // The latest, newest first as the book's index gives them (no sort); postings without a remark
    // say nothing and are passed over unread. A table that holds this book alone has them as its last
    // rows: read in place, not looked up one by one through the book's index.
    const auto edge = [&](const char *which) {
        return db.scalarText(QStringLiteral("SELECT %1(BName) FROM %2").arg(QLatin1String(which), kind.table));
    };
    const bool alone = edge("min") == m_dm.book() && edge("max") == m_dm.book();
    Statement st = db.prepare(QStringLiteral("SELECT Remark, %1 FROM (SELECT Remark, %1 FROM %2 WHERE %3BName = ? "
                                             "ORDER BY ID DESC LIMIT ?) WHERE Remark <> ''")
                                  .arg(kind.nameColumn, kind.table, alone ? QStringLiteral("+") : QString()));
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
