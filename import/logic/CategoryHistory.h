#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace orvalo {

class TfrmDM;

// What the household booked before, as a proposal for a new outside record: the category most
// often given to postings whose remark begins with the same counterparty (the later one of equal
// counts). Imports write their remarks "counterparty text", so the first word of a remark is its
// counterparty. The most recent postings of each kind are consulted, so a proposal costs the same
// in a book of decades.
class CategoryHistory
{
public:
    static constexpr int Consulted = 50000;

    // Only the history of the words asked about is kept (of every word when none is given).
    explicit CategoryHistory(TfrmDM &dm, QSet<QString> asked = {}) : m_dm(dm), m_asked(std::move(asked)) {}

    // The category history proposes for an income or expense with this counterparty; "" for none.
    QString propose(const QString &counterparty, bool income);

    // The word of a remark or counterparty that history is kept under.
    static QString wordOf(const QString &text);

private:
    void load(bool income);

    TfrmDM &m_dm;
    QSet<QString> m_asked;
    struct Tally
    {
        QHash<QString, int> counts; // category -> postings
        QString best;
        int bestCount = 0;
    };
    QHash<QString, Tally> m_byWord[2];
    bool m_loaded[2] = {false, false};
};

} // namespace orvalo
