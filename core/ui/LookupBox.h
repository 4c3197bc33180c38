#pragma once

#include <QStringList>

class QComboBox;
class QStringListModel;
class QWidget;

namespace orvalo {

class TfrmDM;

// An editable drop-down of names (at most 20 characters) that offers, while the user types, the
// one name of the open book containing the typed text by name or quick code (mySelectCom);
// the offer replaces the text only when taken (Enter, Tab, a click, leaving the box).
void makeLookupBox(QComboBox *box, TfrmDM &dm, const QStringList &names, const QString &nameColumn,
                   const QString &table);

// The same over one of the shared lists of names, which the box follows as it changes.
void makeLookupBox(QComboBox *box, TfrmDM &dm, QStringListModel *names, const QString &nameColumn,
                   const QString &table);

// For a box that chooses among its names only: the name typed (in the list's own spelling), or
// empty when the text is none of them, so the window asks for a choice.
QString listedName(const QComboBox *box);

// Takes the name the box offers, if one is ready, as Enter would: for a box that is a view's editor,
// which the view may store before the box sees the user leave it.
void takeOffer(QComboBox *box);

// Before a save that creates the names typed new: for each shown name box under the scope whose
// text is no name yet but the quick code (or the beginning of one) of names of its list, asks
// which was meant, creating the typed text being the last choice. False when the user withdrew
// (the box then has the focus and its text is selected).
bool confirmNewNames(QWidget *scope);

} // namespace orvalo
