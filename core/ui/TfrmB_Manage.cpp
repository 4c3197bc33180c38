/*
 * Shows the books in a grid and lets the user delete or rename the selected one. Ref() fills the
 * model from Books and selects the first row; a change of the current row copies that row's name
 * into the read-only field. Both actions take their book from selectedBook(), so the grid's
 * current row decides what they work on. Deleting reads the list again, while renaming is left to
 * the TfrmB_M dialog.
 */
#include "core/ui/TfrmB_Manage.h"

#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/Navigator.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"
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
    navigator = new Navigator(grid, this);
    bar->addWidget(navigator);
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
    // The grid reports the position in viewport coordinates, so the viewport has to map it to the
    // screen.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(deleteButton, &QPushButton::clicked, this, &TfrmB_Manage::BitBtn1Click);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    // setModel() gives the grid its selection model, so this connection has to come after it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { nameField->setText(selectedBook()); });
    // Last, because it uses the model, the grid and the name field made above.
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
        // With no books no row is selected, and this empties the field.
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
    // findItems() matches the whole text in column 0, the book name; an unknown name leaves the
    // selection alone.
    const auto found = model->findItems(name);
    if (!found.isEmpty())
        grid->selectRow(found.first()->row());
}

void TfrmB_Manage::BitBtn1Click()
{
    const QString book = selectedBook();
    if (book.isEmpty())
        return;
    // The open book is refused before the question is asked.
    if (book == m_ctx.values.CurrentBook) {
        Messages::info(this, QStringLiteral("不能删除当前打开账簿！"));
        return;
    }
    if (!Messages::ask(this, QStringLiteral("确认要删除吗？该删除将将删除该账簿所有记账数据！"), QStringLiteral("删除")))
        return;
    // The list is read again only after a successful delete; a refused one leaves list and
    // selection as they were.
    if (validated(this, [&] { Books(m_ctx.dm).deleteBook(book); }))
        Ref();
}

void TfrmB_Manage::N1Click()
{
    const QString book = selectedBook();
    if (book.isEmpty())
        return;
    // The result of exec() is not needed: a successful rename quits the program, and otherwise the
    // list is unchanged.
    TfrmB_M dialog(m_ctx, book, this);
    dialog.exec();
}

} // namespace orvalo
