#include "core/ui/LookupBox.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace orvalo {

namespace {

// Completes what the user types to the one matching name and shows it selected, so that the
// next key continues the typed text (a quick code is no prefix of the name) instead of
// appending to the name.
class Completion : public QObject
{
public:
    Completion(QComboBox *box, TfrmDM &dm, QString nameColumn, QString table)
        : QObject(box), m_box(box), m_dm(dm), m_nameColumn(std::move(nameColumn)), m_table(std::move(table))
    {
        QLineEdit *edit = box->lineEdit();
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, &Completion::edited);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
            const QLineEdit *edit = m_box->lineEdit();
            m_continuing = !m_completed.isEmpty() && edit->text() == m_completed && edit->selectedText() == m_completed;
        }
        return false;
    }

private:
    void edited(const QString &text)
    {
        const QString query = m_continuing && !text.isEmpty() ? m_typed + text : text;
        m_continuing = false;
        m_typed.clear();
        m_completed.clear();
        if (query.isEmpty())
            return;
        std::optional<QString> match;
        if (!guarded(m_box, [&] { match = m_dm.mySelectCom(query, m_nameColumn, m_table); }))
            return;
        if (match && *match != query) {
            m_box->setEditText(*match);
            m_box->lineEdit()->selectAll();
            m_typed = query;
            m_completed = *match;
        } else if (query != text) {
            m_box->setEditText(query);
        }
    }

    QComboBox *m_box;
    TfrmDM &m_dm;
    QString m_nameColumn, m_table;
    QString m_typed, m_completed;
    bool m_continuing = false;
};

} // namespace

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
    new Completion(box, dm, nameColumn, table);
}

} // namespace orvalo
