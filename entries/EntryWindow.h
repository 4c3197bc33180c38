#pragma once

#include "entries/EntryPanel.h"
#include "entries/logic/EntryFilter.h"
#include "entries/logic/EntryTable.h"
#include "sync/logic/OpId.h"

#include <QWidget>
#include <optional>

namespace orvalo {

class ListFrame;
struct WindowContext;

// What the posting windows (income, expense, transfers, debts, credits, investments) share: the list with its filter and status
// labels, the popup, the modes with the twin controls, new / modify / save / cancel / delete,
// and the dashboard refresh on close. Subclasses call their engine.
class EntryWindow : public QWidget
{
    Q_OBJECT
public:
    ListFrame *frame() const { return m_frame; }
    EntryPanel *panel() const { return m_panel; }
    const EntryFilter &filter() const { return m_filter; }
    // Replaces the list filter and rebuilds the list.
    void setFilter(const EntryFilter &filter);
    // Rebuilds the list and the status labels (on the row with the ID, when given).
    void Ref(qint64 selectId = 0);

protected:
    struct Setup
    {
        QString caption, group;
        QList<EntryPanel::Field> fields;
        EntryTable listing;
        EntryFilter filter; // at opening, after the book's switches
    };
    EntryWindow(WindowContext &ctx, const Setup &setup, QWidget *parent);

    // One engine call each; refusals throw ValidationError.
    virtual qint64 store(qint64 id, bool isNew) = 0;
    virtual void erase(qint64 id) = 0;
    // Refuses, before the delete question, a row that may not be deleted.
    virtual void checkErase(qint64 id) { Q_UNUSED(id); }
    // Refuses, before modify mode, a row that may not be modified.
    virtual void checkModify(qint64 id) { Q_UNUSED(id); }
    virtual void eraseAll(const EntryFilter &filter) = 0;
    virtual void openQuery() = 0;

    void closeEvent(QCloseEvent *event) override;
    // The popup's period items of the posting windows: this month, history, all, delete all.
    void addPeriodPopup();
    qint64 currentId() const;

    WindowContext &m_ctx;

private:
    void startNew();
    void startModify();
    void save();
    void cancel();
    // The row being modified as it is now, after another computer changed it.
    void reloadModified();
    void remove();
    void removeAll();
    void toBrowse();
    void showTotals();

    EntryTable m_listing;
    EntryFilter m_filter;
    EntryPanel *m_panel;
    ListFrame *m_frame;
    qint64 m_modifying = 0; // the ID a modify began on
    std::optional<sync::OpId> m_seen; // its version then, in a book that syncs
};

} // namespace orvalo
