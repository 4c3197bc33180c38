#include "core/ui/LookupBox.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"

#include <QComboBox>
#include <QLineEdit>

namespace orvalo {

void makeLookupBox(QComboBox *box, TfrmDM &dm, const QStringList &names, const QString &nameColumn,
                   const QString &table)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(20);
    box->addItems(names);
    box->setCurrentIndex(-1);
    // Qt's own completer would fight the quick-code completion.
    box->setCompleter(nullptr);
    // Only what the user types is completed, never a text set by the window.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [box, &dm, nameColumn, table](const QString &text) {
        if (text.isEmpty())
            return;
        std::optional<QString> match;
        if (guarded(box, [&] { match = dm.mySelectCom(text, nameColumn, table); }) && match && *match != text)
            box->setEditText(*match);
    });
}

} // namespace orvalo
