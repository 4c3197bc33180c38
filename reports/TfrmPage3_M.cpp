/*
 * Edits a single log row in a dialog and writes it back under its id. The constructor spreads a
 * LogEdit over the fields, and save() gathers them into a new one, which goes to
 * FundFlowLog::edit() through validated(). The dialog is accepted only if that succeeds; otherwise
 * it stays open with the input intact. The text fields are kept under the keys type, remark, in
 * and out, and save() passes them on under the same keys.
 */
#include "reports/TfrmPage3_M.h"

#include "core/TfrmDM.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/DatePicker.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "reports/logic/FundFlowLog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalo {

namespace {

constexpr int TypedLimit = 20;

// Typing stops at the limit; a longer text the row already carries is shown and kept whole, and
// what is deleted from it cannot be typed back beyond the limit.
void showLimited(QLineEdit *edit, const QString &text)
{
    // The limit must be set before the text, because QLineEdit cuts a text to its maximum length.
    // A text of 26 characters gets the limit 26, one of 5 characters gets 20.
    edit->setMaxLength(std::max(TypedLimit, int(text.size())));
    edit->setText(text);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &now) {
        // The limit only ever shrinks, and not below 20. From 26 characters, deleting down to 23
        // lowers it to 23, and deleting down to 18 lowers it to 20, where it stays.
        const int limit = std::max(TypedLimit, int(now.size()));
        if (limit < edit->maxLength()) {
            // Setting the maximum length can move the cursor, so its place is restored; otherwise
            // deleting in the middle of a long text would make it jump.
            const int cursor = edit->cursorPosition();
            edit->setMaxLength(limit);
            edit->setCursorPosition(cursor);
        }
    });
}

// The row's own name stays chosen even when the list no longer offers it (disabled or gone).
void selectName(QComboBox *box, const QString &name)
{
    // An empty name is not added as an entry. Unless the list itself holds an empty one,
    // findText() then gives -1 and nothing is chosen.
    if (!name.isEmpty() && box->findText(name) < 0)
        box->addItem(name);
    box->setCurrentIndex(box->findText(name));
}

} // namespace

TfrmPage3_M::TfrmPage3_M(TfrmDM &dm, qint64 id, const LogEdit &row, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_id(id)
{
    setWindowTitle(QStringLiteral("修改日志"));
    auto *group = new QGroupBox(QStringLiteral("日志修改"), this);
    auto *form = new QFormLayout(group);
    m_date = makeDatePicker(QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd")), group);
    form->addRow(QStringLiteral("日        期："), m_date);
    const std::tuple<const char *, const char *, QString> fields[] = {
        {"type", "收支类别：", row.type}, {"remark", "摘        要：", row.remark},
        {"in", "收        入：", row.in},  {"out", "支        出：", row.out}};
    for (const auto &[key, label, value] : fields) {
        auto *edit = new QLineEdit(group);
        if (QLatin1String(key) == QLatin1String("in") || QLatin1String(key) == QLatin1String("out"))
            makeAmountEdit(edit);
        // Comes after makeAmountEdit(), so the length limit set here is the one that holds for the
        // amount fields too.
        showLimited(edit, value);
        m_edits.insert(QLatin1String(key), edit);
        form->addRow(QString::fromUtf8(label), edit);
    }
    m_account = new QComboBox(group);
    m_account->addItems(dm.names(LookupKind::Accounts));
    selectName(m_account, row.account);
    form->addRow(QStringLiteral("账户名称："), m_account);
    m_member = new QComboBox(group);
    m_member->addItems(dm.names(LookupKind::FamilyMembers));
    selectName(m_member, row.member);
    form->addRow(QStringLiteral("家庭成员："), m_member);
    QHBoxLayout *buttons = dialogButtons(this, QStringLiteral("保存"), [this] { save(); });
    // Finds the save button by its place, the second item of the layout from dialogButtons(). If
    // another kind of item stood there, the cast would give null.
    m_save = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

QLineEdit *TfrmPage3_M::edit(const QString &key) const
{
    return m_edits.value(key);
}

void TfrmPage3_M::save()
{
    const LogEdit e{m_date->date().toString(QStringLiteral("yyyy-MM-dd")), edit(QStringLiteral("type"))->text(),
                    edit(QStringLiteral("remark"))->text(),            edit(QStringLiteral("in"))->text(),
                    edit(QStringLiteral("out"))->text(),               m_account->currentText(),
                    m_member->currentText()};
    // Copied entry by entry because a QHash of QLineEdit pointers does not convert to one of
    // QWidget pointers.
    QHash<QString, QWidget *> fields;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        fields.insert(it.key(), it.value());
    if (!validated(this, [&] { FundFlowLog(m_dm).edit(m_id, e); }, fields))
        return;
    Messages::info(this, QStringLiteral("资金流动日志 修改成功！"));
    // Makes exec() return Accepted, which is the sign for the log window to reload its list.
    accept();
}

} // namespace orvalo
