#include "core/ui/TfrmB_Manage.h"

#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/Refusal.h"
#include "core/ui/TfrmB_M.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

TfrmB_Manage::TfrmB_Manage(WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("账簿管理"));
    auto *layout = new QVBoxLayout(this);
    model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels({QStringLiteral("账簿名称"), QStringLiteral("创建日期"), QStringLiteral("备注")});
    grid = new QTableView(this);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grid);

    auto *bar = new QHBoxLayout;
    const struct
    {
        const char *text;
        const char *hint;
    } moves[] = {{"|<", "第一条"}, {"<", "上一条"}, {">", "下一条"}, {">|", "最后一条"}};
    for (const auto &move : moves) {
        auto *button = new QPushButton(QString::fromUtf8(move.text), this);
        button->setToolTip(QString::fromUtf8(move.hint));
        button->setFixedWidth(36);
        bar->addWidget(button);
        navigator << button;
    }
    const auto moveTo = [this](int row) {
        if (model->rowCount() > 0)
            grid->selectRow(std::clamp(row, 0, model->rowCount() - 1));
    };
    const auto current = [this] { return grid->currentIndex().isValid() ? grid->currentIndex().row() : 0; };
    connect(navigator[0], &QPushButton::clicked, this, [=] { moveTo(0); });
    connect(navigator[1], &QPushButton::clicked, this, [=] { moveTo(current() - 1); });
    connect(navigator[2], &QPushButton::clicked, this, [=] { moveTo(current() + 1); });
    connect(navigator[3], &QPushButton::clicked, this, [this, moveTo] { moveTo(model->rowCount() - 1); });
    bar->addSpacing(20);
    bar->addWidget(new QLabel(QStringLiteral("账簿名称："), this));
    nameField = new QLineEdit(this);
    nameField->setReadOnly(true);
    bar->addWidget(nameField);
    bar->addStretch();
    deleteButton = new QPushButton(QStringLiteral("删除（&D）"), this);
    quitButton = new QPushButton(QStringLiteral("退出（&X）"), this);
    bar->addWidget(deleteButton);
    bar->addWidget(quitButton);
    layout->addLayout(bar);

    popup = new QMenu(this);
    QAction *modify = popup->addAction(QStringLiteral("修改 &M"));
    connect(modify, &QAction::triggered, this, &TfrmB_Manage::N1Click);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(deleteButton, &QPushButton::clicked, this, &TfrmB_Manage::BitBtn1Click);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { nameField->setText(selectedBook()); });
    Ref();
}

void TfrmB_Manage::Ref()
{
    guarded(this, [this] {
        model->removeRows(0, model->rowCount());
        for (const Books::Row &row : Books(m_ctx.dm).newestFirst())
            model->appendRow({new QStandardItem(row.name), new QStandardItem(row.created),
                              new QStandardItem(row.remark)});
        if (model->rowCount() > 0)
            grid->selectRow(0);
        nameField->setText(selectedBook());
    });
}

QString TfrmB_Manage::selectedBook() const
{
    const QModelIndex index = grid->currentIndex();
    return index.isValid() ? model->item(index.row(), 0)->text() : QString();
}

void TfrmB_Manage::selectBook(const QString &name)
{
    const auto found = model->findItems(name);
    if (!found.isEmpty())
        grid->selectRow(found.first()->row());
}

void TfrmB_Manage::BitBtn1Click()
{
    const QString book = selectedBook();
    if (book.isEmpty())
        return;
    if (book == m_ctx.values.CurrentBook) {
        Messages::info(this, QStringLiteral("不能删除当前打开账簿！"));
        return;
    }
    if (!Messages::ask(this, QStringLiteral("确认要删除吗？该删除将将删除该账簿所有记账数据！"), QStringLiteral("删除")))
        return;
    if (attempt(this, [&] { Books(m_ctx.dm).deleteBook(book); }))
        Ref();
}

void TfrmB_Manage::N1Click()
{
    const QString book = selectedBook();
    if (book.isEmpty())
        return;
    TfrmB_M dialog(m_ctx, book, this);
    dialog.exec();
}

} // namespace orvalo
