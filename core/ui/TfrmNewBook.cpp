/*
 * Builds the dialog that creates the first book, or joins a household book in its place, and then
 * leads into opening it. The constructor lays out the shared book fields and three ticked boxes
 * for the default lists. The next button creates the book under validated() and runs the member
 * window; the join button runs the join dialog and then the open dialog. TfrmOpenBook is told its
 * book through choose() before exec(), because it reads that choice when it is first shown.
 */
#include "core/ui/TfrmNewBook.h"

#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/NewBookFields.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"
#include "core/ui/TfrmOpenBook.h"
#include "masterdata/TfrmNewF.h"
#include "sync/ui/TfrmSyncJoin.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmNewBook::TfrmNewBook(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("新建账簿"));
    auto *layout = new QVBoxLayout(this);
    fields = new NewBookFields(this);
    layout->addWidget(fields);
    auto *boxes = new QHBoxLayout;
    incomeDefaults = new QCheckBox(QStringLiteral("默认收入类别"), this);
    expenseDefaults = new QCheckBox(QStringLiteral("默认支出类别"), this);
    investmentDefaults = new QCheckBox(QStringLiteral("默认投资类别"), this);
    for (QCheckBox *box : {incomeDefaults, expenseDefaults, investmentDefaults}) {
        box->setChecked(true);
        boxes->addWidget(box);
    }
    layout->addLayout(boxes);
    nextButton = new QPushButton(QStringLiteral("下一步"), this);
    nextButton->setDefault(true);
    joinButton = new QPushButton(QStringLiteral("加入家庭账簿…"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(joinButton);
    buttons->addStretch();
    buttons->addWidget(nextButton);
    layout->addLayout(buttons);
    connect(nextButton, &QPushButton::clicked, this, &TfrmNewBook::BitBtn1Click);
    connect(joinButton, &QPushButton::clicked, this, &TfrmNewBook::joinHousehold);
    guarded(this, [this] {
        Books books(m_ctx.dm);
        fields->refresh(books);
    });
}

void TfrmNewBook::joinHousehold()
{
    TfrmSyncJoin join(m_ctx, this);
    join.exec();
    // An empty name means nothing was joined, so this dialog stays open and a new book can still
    // be made.
    if (join.joinedBook().isEmpty())
        return;
    // The household's book stands in for a first book of this computer's own.
    TfrmOpenBook open(m_ctx, this);
    open.choose(join.joinedBook());
    open.exec();
    accept();
}

void TfrmNewBook::BitBtn1Click()
{
    const bool created = validated(
        this,
        [this] {
            Books books(m_ctx.dm);
            books.createFirstBook(fields->request(), incomeDefaults->isChecked(), expenseDefaults->isChecked(),
                                  investmentDefaults->isChecked());
            // Inside the operation, so the refresh is skipped when createFirstBook() throws.
            fields->refresh(books);
        },
        fields->fieldsByName());
    if (!created)
        return;
    // The open dialog is built inside the callback, so CurrentBook is read when the callback runs,
    // not when the member window is made.
    TfrmNewF members(m_ctx, [this] {
        TfrmOpenBook open(m_ctx, this);
        open.choose(m_ctx.values.CurrentBook);
        open.exec();
    }, this);
    members.exec();
    accept();
}

} // namespace orvalo
