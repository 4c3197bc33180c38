#include "core/ui/LookupBox.h"

#include "core/NameMatches.h"
#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/OwnMnemonics.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStringListModel>

namespace orvalo {

namespace {

// Offers the names matching what is typed (by name or quick code) in a list under the box,
// while the typed text keeps growing key by key. One name is offered ready to take; of several,
// the user moves to one first. The name is taken with Enter or Tab, a click on it, an Alt key,
// or by leaving the box; Escape withdraws the list and typing on narrows it.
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
        connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
                [this](const QModelIndex &index) { choose(index.data().toString()); });
        // Installed after the completer's own filters, so this one sees the keys and focus first.
        // While the list shows it has the keyboard; the completer hands it on to the line edit.
        // The box holds the focus for its line edit, so the focus leaving shows on the box.
        m_completer->popup()->installEventFilter(this);
        edit->installEventFilter(this);
        box->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, &Completion::edited);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool onList = watched == m_completer->popup();
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            // Alt+letter over the list: the window's mnemonic, once the name is taken.
            if (onList && keyEvent->modifiers() == Qt::AltModifier && key >= Qt::Key_A && key <= Qt::Key_Z) {
                if (event->type() == QEvent::KeyPress) {
                    take();
                    pressOwnMnemonic(m_box, key);
                }
                event->accept();
                return true;
            }
            if (event->type() != QEvent::KeyPress)
                break;
            if (key == Qt::Key_Escape && offering()) {
                withdraw();
                return true;
            }
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && offering()) {
                take();
                return true;
            }
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                take();
                if (onList) {
                    // The line edit moves the focus on.
                    QCoreApplication::sendEvent(m_box->lineEdit(), event);
                    return true;
                }
            }
            break;
        }
        case QEvent::FocusOut:
            // The list opening takes the focus for a moment; only a real departure takes the name.
            if (!onList && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                take();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool offering() const { return m_offers->rowCount() > 0 && m_box->lineEdit()->text() == m_typed; }

    // As many names as fit in half the screen, the list opening below the box or above it.
    int screenful() const
    {
        QAbstractItemView *list = m_completer->popup();
        const int row = list->fontMetrics().height() + 6;
        return qBound(5, m_box->screen()->availableGeometry().height() / 2 / row, 30);
    }

    void edited(const QString &text)
    {
        withdraw();
        if (text.isEmpty())
            return;
        QStringList names;
        if (!guarded(m_box, [&] { names = matchingNames(m_dm, text, m_nameColumn, m_table, screenful()); }))
            return;
        if (names.isEmpty() || names == QStringList{text})
            return;
        m_typed = text;
        m_offers->setStringList(names);
        m_completer->setMaxVisibleItems(int(names.size()));
        m_completer->complete();
        // One name is the one to take; of several, none until the user moves to it.
        QAbstractItemModel *shown = m_completer->completionModel();
        m_completer->popup()->setCurrentIndex(names.size() == 1 ? shown->index(0, 0) : QModelIndex());
    }

public:
    // Takes the name moved to in the list, if any.
    void take()
    {
        if (offering()) {
            const QModelIndex current = m_completer->popup()->currentIndex();
            if (current.isValid())
                m_box->setEditText(current.data().toString());
        }
        withdraw();
    }

    bool confirmTyped()
    {
        const QString typed = m_box->currentText().trimmed();
        QStringList names;
        if (!guarded(m_box, [&] { names = namesCodedAs(m_dm, typed, m_nameColumn, m_table); }))
            return false;
        if (names.isEmpty())
            return true;
        const QString text = QStringLiteral("“%1”还不是已有的名称，而是下列名称的拼音码。\n"
                                            "请选择要录入的名称；选最后一项则新增“%1”。")
                                 .arg(typed);
        const int chosen = Messages::choose(m_box, text, Messages::defaultCaption(),
                                            names + QStringList{QStringLiteral("新增“%1”").arg(typed)});
        if (chosen < 0) {
            m_box->setFocus();
            m_box->lineEdit()->selectAll();
            return false;
        }
        if (chosen < names.size())
            m_box->setEditText(names[chosen]);
        return true;
    }

private:
    void choose(const QString &name)
    {
        if (offering())
            m_box->setEditText(name);
        withdraw();
    }

    void withdraw()
    {
        m_typed.clear();
        if (m_completer->popup()->isVisible())
            m_completer->popup()->hide();
        m_offers->setStringList({});
    }

    QComboBox *m_box;
    TfrmDM &m_dm;
    QString m_nameColumn, m_table;
    QStringListModel *m_offers;
    QCompleter *m_completer;
    QString m_typed;
};

} // namespace

namespace {

void makeEditable(QComboBox *box, TfrmDM &dm, const QString &nameColumn, const QString &table)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(20);
    box->setCurrentIndex(-1);
    // Qt's own completer on the box would complete by prefix only; ours offers quick-code matches.
    box->setCompleter(nullptr);
    new Completion(box, dm, nameColumn, table);
}

} // namespace

void makeLookupBox(QComboBox *box, TfrmDM &dm, const QStringList &names, const QString &nameColumn,
                   const QString &table)
{
    box->addItems(names);
    makeEditable(box, dm, nameColumn, table);
}

void makeLookupBox(QComboBox *box, TfrmDM &dm, QStringListModel *names, const QString &nameColumn,
                   const QString &table)
{
    box->setModel(names);
    makeEditable(box, dm, nameColumn, table);
}

namespace {

Completion *completionOf(QComboBox *box)
{
    for (QObject *child : box->children())
        if (auto *completion = dynamic_cast<Completion *>(child))
            return completion;
    return nullptr;
}

} // namespace

QString listedName(const QComboBox *box)
{
    const int index = box->findText(box->currentText().trimmed(), Qt::MatchFixedString);
    return index < 0 ? QString() : box->itemText(index);
}

void takeOffer(QComboBox *box)
{
    if (Completion *completion = completionOf(box))
        completion->take();
}

bool confirmNewNames(QWidget *scope)
{
    for (QComboBox *box : scope->findChildren<QComboBox *>()) {
        Completion *completion = completionOf(box);
        if (completion && box->isVisibleTo(scope) && box->isEnabled()) {
            completion->take();
            if (!completion->confirmTyped())
                return false;
        }
    }
    return true;
}

} // namespace orvalo
