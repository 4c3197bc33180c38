#include "core/ui/LookupBox.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace orvalo {

namespace {

// Offers the one name matching what is typed (by name or quick code) in a popup under the box,
// while the typed text keeps growing key by key. The offer is taken with Enter or Tab, a click
// on it, or by leaving the box; Escape or typing on withdraws it.
class Completion : public QObject
{
public:
    Completion(QComboBox *box, TfrmDM &dm, QString nameColumn, QString table)
        : QObject(box), m_box(box), m_dm(dm), m_nameColumn(std::move(nameColumn)), m_table(std::move(table))
    {
        QLineEdit *edit = box->lineEdit();
        m_offers = new QStringListModel(this);
        m_completer = new QCompleter(m_offers, this);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setWidget(edit);
        connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, [this] { take(); });
        // Installed after the completer's own filter, so this one sees the keys and focus first.
        // The box holds the focus for its line edit, so the focus leaving shows on the box.
        edit->installEventFilter(this);
        box->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, &Completion::edited);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape && offering()) {
                withdraw();
                return true;
            }
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && offering()) {
                take();
                return true;
            }
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                take();
            break;
        }
        case QEvent::FocusOut:
            // The popup opening takes the focus for a moment; only a real departure takes the offer.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                take();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool offering() const { return !m_offer.isEmpty() && m_box->lineEdit()->text() == m_typed; }

    void edited(const QString &text)
    {
        withdraw();
        if (text.isEmpty())
            return;
        std::optional<QString> match;
        if (!guarded(m_box, [&] { match = m_dm.mySelectCom(text, m_nameColumn, m_table); }))
            return;
        if (!match || *match == text)
            return;
        m_typed = text;
        m_offer = *match;
        m_offers->setStringList({m_offer});
        m_completer->complete();
        // Enter on the popup takes its current row.
        m_completer->popup()->setCurrentIndex(m_offers->index(0));
    }

    void take()
    {
        if (offering())
            m_box->setEditText(m_offer);
        withdraw();
    }

    void withdraw()
    {
        m_offer.clear();
        m_typed.clear();
        if (m_completer->popup()->isVisible())
            m_completer->popup()->hide();
    }

    QComboBox *m_box;
    TfrmDM &m_dm;
    QString m_nameColumn, m_table;
    QStringListModel *m_offers;
    QCompleter *m_completer;
    QString m_typed, m_offer;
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
    // Qt's own completer on the box would complete by prefix only; ours offers quick-code matches.
    box->setCompleter(nullptr);
    new Completion(box, dm, nameColumn, table);
}

} // namespace orvalo
