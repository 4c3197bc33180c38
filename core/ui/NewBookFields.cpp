/*
 * Lays out the entry fields for a new book and hands their contents over as a request. The
 * constructor leaves the count and name blank until refresh fills them from Books; request then
 * reads the fields as they stand, without checking them.
 */
#include "core/ui/NewBookFields.h"

#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvalo {

NewBookFields::NewBookFields(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bookCount = new QLabel(this);
    layout->addWidget(bookCount);
    auto *group = new QGroupBox(QStringLiteral("新账簿信息"), this);
    auto *grid = new QGridLayout(group);
    name = new QLineEdit(group);
    name->setMaxLength(20);
    password = new QLineEdit(group);
    makePasswordEdit(password);
    confirm = new QLineEdit(group);
    makePasswordEdit(confirm);
    remark = new QLineEdit(group);
    remark->setMaxLength(25);
    // The table copies the edit pointers, so it has to come after the edits are created.
    const struct
    {
        const char *label;
        QLineEdit *edit;
        const char *hint;
    } rows[] = {
        {"账簿名称：", name, "第一次使用的时候需要新建账簿。"},
        {"新  密  码：", password, "录入账簿的密码。"},
        {"确认密码：", confirm, "再输入一次确认密码。"},
        {"描        述：", remark, ""},
    };
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), group), row, 0);
        grid->addWidget(r.edit, row, 1);
        // An empty hint adds no label, as in the description row.
        if (*r.hint)
            grid->addWidget(new QLabel(QString::fromUtf8(r.hint), group), row, 2);
        ++row;
    }
    layout->addWidget(group);
}

void NewBookFields::refresh(Books &books)
{
    bookCount->setText(QStringLiteral("目前账簿数：%1").arg(books.count()));
    // Replaces whatever name was typed; the passwords and the description stay as they are.
    name->setText(books.proposedName());
}

NewBookRequest NewBookFields::request() const
{
    // The values are matched by position, so their order must be that of the fields of
    // NewBookRequest. The two passwords are passed on without being compared.
    return {name->text(), password->text(), confirm->text(), remark->text()};
}

QHash<QString, QWidget *> NewBookFields::fieldsByName() const
{
    // The description has no entry, so a lookup for it finds no widget.
    return {{QStringLiteral("name"), name}, {QStringLiteral("password"), password},
            {QStringLiteral("confirm"), confirm}};
}

} // namespace orvalo
