/*
 * Lists the stored payment method mappings and keyword rules and removes the selected one after a
 * question. The tables are plain text copies: a removal takes its key from the cells, deletes
 * through BillSettings and then reloads both lists from the book. Removals take effect at once, so
 * closing the dialog has nothing left to save or undo.
 */
#include "import/TfrmBillSettings.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "import/logic/BillSettings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// The first argument makes the table start without rows, and the headers fix its column count.
QTableWidget *table(const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(0, headers.size(), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Replaces the whole content; dropping the rows first also deletes their old items, which the
// table owns. Each row must have no more cells than the table has columns.
void fill(QTableWidget *t, const QList<QStringList> &rows)
{
    t->setRowCount(0);
    for (const QStringList &row : rows) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int c = 0; c < row.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(row.at(c)));
    }
    t->resizeColumnsToContents();
}

// A list of one kind of setting with its remove button under it.
QGroupBox *group(const QString &title, QTableWidget *t, QPushButton *remove, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(t);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(remove);
    layout->addLayout(bar);
    return box;
}

bool confirmed(QWidget *parent)
{
    return Messages::ask(parent, QStringLiteral("确认要删除吗？该删除将不可恢复！"), QStringLiteral("删除"));
}

} // namespace

TfrmBillSettings::TfrmBillSettings(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("账单设置"));
    // The column order is shared with reload, which fills the cells, and with the remove methods,
    // which read the method or keyword from column 0 and the direction from column 1.
    m_accounts = table({QStringLiteral("付款方式"), QStringLiteral("账户名称"), QStringLiteral("家庭成员")}, this);
    m_rules = table({QStringLiteral("关键字"), QStringLiteral("收支"), QStringLiteral("类别")}, this);
    m_removeAccount = new QPushButton(QStringLiteral("删除"), this);
    m_removeRule = new QPushButton(QStringLiteral("删除"), this);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("付款方式对应的账户"), m_accounts, m_removeAccount, this));
    layout->addWidget(group(QStringLiteral("关键字对应的类别"), m_rules, m_removeRule, this));
    layout->addLayout(bar);
    connect(m_removeAccount, &QPushButton::clicked, this, &TfrmBillSettings::removeAccount);
    connect(m_removeRule, &QPushButton::clicked, this, &TfrmBillSettings::removeRule);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 480);
    // Comes last because it fills the tables and sets the buttons created above.
    reload();
}

// Reads both lists before touching a table, so an error while reading leaves both tables as they
// were.
void TfrmBillSettings::reload()
{
    guarded(this, [&] {
        BillSettings settings(m_ctx.dm);
        QList<QStringList> accounts, rules;
        for (const BillSettings::AccountMapping &m : settings.accounts())
            accounts << QStringList{m.method, m.account, m.member};
        for (const BillSettings::Rule &r : settings.rules())
            rules << QStringList{r.word, BillSettings::directionWord(r.income), r.category};
        fill(m_accounts, accounts);
        fill(m_rules, rules);
    });
    // Set outside the guarded block from the rows really shown, so the buttons are right even when
    // reading failed.
    m_removeAccount->setEnabled(m_accounts->rowCount() > 0);
    m_removeRule->setEnabled(m_rules->rowCount() > 0);
}

void TfrmBillSettings::removeAccount()
{
    // A filled table can still have no current row, which gives -1; the click then does nothing.
    const int row = m_accounts->currentRow();
    if (row < 0)
        return;
    const QString method = m_accounts->item(row, 0)->text();
    // The question comes first, and a refused or failed removal skips the reload.
    if (confirmed(this) && validated(this, [&] { BillSettings(m_ctx.dm).removeAccount(method); }))
        reload();
}

void TfrmBillSettings::removeRule()
{
    const int row = m_rules->currentRow();
    if (row < 0)
        return;
    const QString word = m_rules->item(row, 0)->text();
    // A rule is named by its keyword and direction together. The direction is recovered by
    // comparing the cell with the same directionWord that reload wrote there, so the two must keep
    // using one wording.
    const bool income = m_rules->item(row, 1)->text() == BillSettings::directionWord(true);
    if (confirmed(this) && validated(this, [&] { BillSettings(m_ctx.dm).removeRule(word, income); }))
        reload();
}

} // namespace orvalo
