#pragma once

#include "entries/EntryWindow.h"
#include "entries/PostingWindowKind.h"

namespace orvalo {

// The income or expense window: one class, the kind saying what differs; TfrmInTable and
// TfrmOutTable name the two and pair each with its query dialog.
class TfrmPostings : public EntryWindow
{
    Q_OBJECT
public:
    TfrmPostings(WindowContext &ctx, const PostingWindowKind &kind, QWidget *parent = nullptr);
    const PostingWindowKind &kind() const { return m_kind; }

protected:
    qint64 store(qint64 id, bool isNew) override;
    void erase(qint64 id) override;
    void checkErase(qint64 id) override;
    void checkModify(qint64 id) override;
    void eraseAll(const EntryFilter &filter) override;

private:
    const PostingWindowKind &m_kind;
};

} // namespace orvalo
