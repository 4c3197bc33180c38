#pragma once

#include "core/PagedQuery.h"

#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QTableView;

namespace orvalo {

class Navigator;
class PagedTableModel;

// The shared body of a list window: the grid with its popup menu and title sorting, the
// entry panel bound to the current row, the navigator and the button bar with its modes.
class ListFrame : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Browse, New, Modify };
    enum Button { Add, Modify, SaveNew, SaveModify, Cancel, Remove, Close, Query, ButtonCount };

    // Captions of the bar's buttons; an empty caption leaves the button out. The query button,
    // usable in browse mode only, stands before the close button.
    struct Captions
    {
        QString add, modify, saveNew, saveModify, cancel, remove, close, query = {};
    };

    ListFrame(PagedTableModel *model, QWidget *panel, const Captions &captions, QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    PagedTableModel *model() const { return m_model; }
    Navigator *navigator() const { return m_navigator; }
    QPushButton *button(Button which) const { return m_buttons[which]; }
    QHBoxLayout *buttonBar() const { return m_bar; }
    QMenu *popup() const { return m_popup; }
    // A popup item; with needsRow it does nothing while the list is empty.
    void addPopupItem(const QString &caption, std::function<void()> handler, bool needsRow = true);
    void setTitleSorting(bool on) { m_titleSorting = on; }
    // On a dialog page whose captions carry no mnemonics: the save button is the default (Enter
    // presses it) and Alt+S presses it too, so the letter is never typed into a field.
    void makeSaveDefault();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    int currentRow() const;
    bool hasRow() const { return currentRow() >= 0; }
    QString text(const QString &column) const;
    qint64 currentId() const;
    // Lists the rows of another query (a new filter) from its first row.
    void setQuery(ListQuery query);
    // Reads the rows again and keeps the current row where it was (or on the row with an ID).
    void reload(qint64 selectId = 0);
    // With a current row: asks the delete question ("No" preselected); on Yes removes the row's ID
    // through the logic and reads the rows again. True when the row was removed.
    bool removeCurrent(const std::function<void(qint64 id)> &remove);
    // The delete question, "No" preselected; true for Yes.
    bool askRemove();

Q_SIGNALS:
    // The entry panel shows the current row.
    void currentRowChanged();

private:
    // Keeps the current row in sight and marked, whatever made it current.
    void follow(const QModelIndex &current);
    void showFirstRow();

    PagedTableModel *m_model;
    QWidget *m_panel;
    QTableView *m_view;
    Navigator *m_navigator;
    QHBoxLayout *m_bar;
    QMenu *m_popup;
    QPushButton *m_buttons[ButtonCount] = {};
    Mode m_mode = Mode::Browse;
    bool m_titleSorting = false;
};

} // namespace orvalo
