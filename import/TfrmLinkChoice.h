#pragma once

#include "import/logic/SourceMatch.h"

#include <QDialog>

class QListWidget;

namespace orvalo {

// Asks which posting another source booked a line is, or that it is none of them and is booked
// anew. The answer is the candidate's index, or -2 for none.
class TfrmLinkChoice : public QDialog
{
    Q_OBJECT
public:
    TfrmLinkChoice(const QString &line, const QList<SourceMatch::Candidate> &candidates, int current, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    int choice() const;

    // The answer, or nothing when cancelled.
    static std::optional<int> ask(QWidget *parent, const QString &line, const QList<SourceMatch::Candidate> &candidates,
                                  int current);

private:
    QListWidget *m_list;
};

} // namespace orvalo
