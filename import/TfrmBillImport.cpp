/*
 * Takes a bill from file to booked entries in one dialog. BitBtn1Click reads the file, builds a
 * preview and gives it to the model, which then holds the state that the grid, the buttons and the
 * import work from. Teaching a rule or an account, mapping a method or closing the settings runs
 * repropose, so the lines follow the changed settings. The model's choiceChanged leads to
 * showCounts, which updates the title and buttons, and BitBtn2Click books the preview as the user
 * left it.
 */
#include "import/TfrmBillImport.h"

#include "core/LookupKind.h"
#include "core/TfrmDM.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "entries/logic/PostingKind.h"
#include "import/BillModel.h"
#include "import/ImportBooking.h"
#include "import/TfrmBillSettings.h"
#include "import/TfrmLinkChoice.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/WorkbookReader.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

namespace orvalo {

namespace {

const QString DataCaption = QStringLiteral("账单数据");

// The category, account and member cells are edited in the book's name box, which offers names
// by quick code; a name typed new is created when the trade is booked, as a posting creates it.
// The box is as wide as its longest name, however narrow the column.
class NameDelegate : public QStyledItemDelegate
{
public:
    // The book and the model are borrowed and must outlive the delegate.
    NameDelegate(TfrmDM &dm, BillModel *model, QObject *parent) : QStyledItemDelegate(parent), m_dm(dm), m_model(model) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        // The index row is used directly as the line number, so the grid must show this model
        // without a sorting or filtering proxy between them.
        const bool income = m_model->preview().lines[index.row()].income;
        switch (index.column()) {
        case BillModel::Category: {
            // Income and expense categories live in different tables, so the direction of the
            // trade picks both the names offered and the table and column given to the box.
            const PostingKind &kind = income ? PostingKind::income() : PostingKind::expense();
            makeLookupBox(box, m_dm, m_dm.names(income ? LookupKind::IncomeCategories : LookupKind::ExpenseCategories),
                          kind.nameColumn, kind.categoryTable);
            break;
        }
        case BillModel::Account:
            makeLookupBox(box, m_dm, m_dm.names(LookupKind::Accounts), QStringLiteral("AName"), QStringLiteral("SAccount"));
            break;
        // Columns other than category and account get the family member names, so a further
        // editable column would need its own case.
        default:
            makeLookupBox(box, m_dm, m_dm.names(LookupKind::FamilyMembers), QStringLiteral("FName"), QStringLiteral("SFamily"));
            break;
        }
        // The box's own size hint leaves out its names; the widest one sets the width, with room for
        // the frame and the arrow.
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        // With a widest name of 120 pixels and a size hint of 60, the minimum is 180.
        // updateEditorGeometry reads this minimum back when it places the box.
        box->setMinimumWidth(widest + box->sizeHint().width());
        return box;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Wider than its cell, the box grows to the right, or to the left at the grid's right edge.
        QRect r = option.rect;
        // In a grid 500 wide, a box of at least 180 in a 50 wide cell starting at 450 would end at
        // 629. It is moved so that its right edge is 499 and it starts at 320.
        r.setWidth(std::max(r.width(), editor->minimumWidth()));
        if (const QWidget *grid = editor->parentWidget(); grid && r.right() >= grid->width())
            r.moveRight(grid->width() - 1);
        // A box wider than the grid starts at the left edge, so the beginning of the name stays in
        // view.
        r.moveLeft(std::max(r.left(), 0));
        editor->setGeometry(r);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast is unchecked and relies on createEditor making a combo box for every column.
        // The text is set as it stands, without looking it up in the list.
        static_cast<QComboBox *>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Leaving the cell stores the name offered for a quick code, never the letters typed.
        auto *box = static_cast<QComboBox *>(editor);
        // Must run before currentText is read, because it may replace the text in the box.
        takeOffer(box);
        model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    TfrmDM &m_dm;
    BillModel *m_model;
};

// Asks which account the trades paid with a method go to; nothing when cancelled.
std::optional<QString> askAccount(TfrmDM &dm, const QString &method, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("设为账户"));
    auto *box = new QComboBox(&dialog);
    makeLookupBox(box, dm, dm.names(LookupKind::Accounts), QStringLiteral("AName"), QStringLiteral("SAccount"));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("付款方式："), new QLabel(method, &dialog));
    form->addRow(QStringLiteral("账户名称："), box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // Closing the dialog counts as cancelling too. An accepted but empty box returns an empty
    // string, which the caller can tell apart from nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return box->currentText();
}

} // namespace

// The widgets are filled before the signals are connected, so setting the first family member does
// not start repropose while the window is still being built.
TfrmBillImport::TfrmBillImport(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TfrmBillImport"));
    setWindowTitle(QStringLiteral("账单导入"));
    resize(1000, 600);

    auto *openGroup = new QGroupBox(QStringLiteral("打开账单文件"), this);
    auto *hint = new QLabel(QStringLiteral("支付宝或微信支付导出的账单明细（CSV文件或EXCEL文件）"), openGroup);
    hint->setWordWrap(true);
    m_member = new QComboBox(openGroup);
    makeLookupBox(m_member, ctx.dm, ctx.dm.names(LookupKind::FamilyMembers), QStringLiteral("FName"),
                  QStringLiteral("SFamily"));
    // Falls back to the first name in the list when the book has no default member; with an empty
    // list the text stays empty.
    m_member->setCurrentText(ctx.values.DefaultItems.FName.isEmpty() ? m_member->itemText(0)
                                                                     : ctx.values.DefaultItems.FName);
    m_open = new QPushButton(QStringLiteral("打开"), openGroup);
    auto *openRow = new QHBoxLayout(openGroup);
    openRow->addWidget(hint, 1);
    openRow->addWidget(new QLabel(QStringLiteral("家庭成员"), openGroup));
    openRow->addWidget(m_member);
    openRow->addWidget(m_open);

    m_dataGroup = new QGroupBox(DataCaption, this);
    m_model = new BillModel(this);
    m_grid = new QTableView(m_dataGroup);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new NameDelegate(ctx.dm, m_model, m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a selected cell is left out of the triggers, so a stray key does not open an
    // editor.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A payment method no mapping names is mapped from its row.
    m_mapAction = new QAction(QStringLiteral("设为账户…"), m_grid);
    m_mapAction->setEnabled(false);
    m_grid->addAction(m_mapAction);
    // A line that may be one a bank statement booked is linked to the posting the user picks.
    m_linkAction = new QAction(QStringLiteral("选择对应…"), m_grid);
    m_linkAction->setEnabled(false);
    m_grid->addAction(m_linkAction);
    // Makes the grid build its context menu from the actions added to it above.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_warning = new QLabel(m_dataGroup);
    m_warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_warning->setWordWrap(true);
    m_warning->hide();
    auto *dataLayout = new QVBoxLayout(m_dataGroup);
    dataLayout->addWidget(m_warning);
    dataLayout->addWidget(m_grid);

    m_rule = new QPushButton(QStringLiteral("记住类别"), this);
    m_rule->setToolTip(QStringLiteral("以后交易对方相同的交易记到此行的类别"));
    m_account = new QPushButton(QStringLiteral("记住账户"), this);
    m_account->setToolTip(QStringLiteral("以后同一付款方式的交易记到此行的账户和家庭成员"));
    m_settings = new QPushButton(QStringLiteral("账单设置"), this);
    m_settings->setToolTip(QStringLiteral("查看或删除记住的账户和类别"));
    m_accept = new QPushButton(QStringLiteral("接受建议"), this);
    m_accept->setToolTip(QStringLiteral("按以往记账建议的类别（斜体）作为确定的类别"));
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_quit = new QPushButton(QStringLiteral("退出"), this);
    // These wait for a line or a proposal to work on. The settings button stays enabled because it
    // needs no open bill.
    for (QPushButton *b : {m_rule, m_account, m_accept, m_import})
        b->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_rule);
    bar->addWidget(m_account);
    bar->addWidget(m_settings);
    bar->addWidget(m_accept);
    bar->addStretch();
    bar->addWidget(m_import);
    bar->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(openGroup);
    layout->addWidget(m_dataGroup, 1);
    layout->addLayout(bar);

    // Both functions are called at the click, not here, so a replacement set after construction
    // takes effect.
    readFile = BillReader::read;
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                            QStringLiteral("账单文件(*.csv *.xlsx);;所有文件(*)"));
    };
    connect(m_open, &QPushButton::clicked, this, &TfrmBillImport::BitBtn1Click);
    connect(m_import, &QPushButton::clicked, this, &TfrmBillImport::BitBtn2Click);
    connect(m_rule, &QPushButton::clicked, this, &TfrmBillImport::learnRule);
    connect(m_account, &QPushButton::clicked, this, &TfrmBillImport::learnAccount);
    connect(m_settings, &QPushButton::clicked, this, &TfrmBillImport::editSettings);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    // The member goes into every proposal, so a change here has to run through the lines again.
    connect(m_member, &QComboBox::currentTextChanged, this, &TfrmBillImport::repropose);
    connect(m_model, &BillModel::choiceChanged, this, &TfrmBillImport::showCounts);
    // setModel gives the view a new selection model, so this connection must come after it.
    // Teaching and mapping need a line that will be booked; linking needs at least one candidate,
    // whatever the status.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const BillLine *line = currentLine();
        m_rule->setEnabled(line && line->status == BillLine::Book);
        m_account->setEnabled(line && line->status == BillLine::Book);
        m_mapAction->setEnabled(line && line->status == BillLine::Book);
        m_linkAction->setEnabled(line && !line->candidates.isEmpty());
    });
    connect(m_mapAction, &QAction::triggered, this, &TfrmBillImport::mapMethod);
    connect(m_linkAction, &QAction::triggered, this, &TfrmBillImport::chooseLink);
    connect(m_accept, &QPushButton::clicked, this, [this] {
        m_model->acceptProposals();
        // Counts again so that the accept button greys out once no proposal is left.
        showCounts();
    });
}

// The bill and the preview are built in local variables and reach the model at the end. A
// cancelled dialog, a failed read or a refused preview therefore leaves the lines already shown
// untouched.
void TfrmBillImport::BitBtn1Click()
{
    const QString path = chooseFile();
    if (path.isEmpty())
        return;
    Bill bill;
    try {
        bill = readFile(path);
    } catch (const std::exception &e) {
        // An unreadable file, or one too large for memory, leaves the window as it was.
        Messages::error(this, WorkbookReader::messageOf(e));
        return;
    }
    BillImport::Preview preview;
    // The pair links the name "member" to the box that holds it, for an error about that value.
    if (!validated(this, [&] { preview = BillImport(m_ctx.dm).preview(bill, m_member->currentText().trimmed()); },
                   {{QStringLiteral("member"), m_member}}))
        return;
    // The warning is read before the preview is moved into the model, after which the local one no
    // longer holds usable contents.
    m_warning->setText(preview.countWarning);
    m_warning->setVisible(!preview.countWarning.isEmpty());
    m_model->setPreview(std::move(preview));
    m_grid->resizeColumnsToContents();
    // Caps the remark column: a fitted width of 400 becomes 260, while 150 stays 150.
    m_grid->setColumnWidth(BillModel::Remark, std::min(m_grid->columnWidth(BillModel::Remark), 260));
}

// Returns the line of the grid's current row, or null when there is none, as the row is then -1.
// The pointer leads into the model's own list, so it must not be kept once a new preview is set.
const BillLine *TfrmBillImport::currentLine() const
{
    const int row = m_grid->currentIndex().row();
    const auto &lines = m_model->preview().lines;
    return row >= 0 && row < lines.size() ? &lines[row] : nullptr;
}

// Works out the proposals again with the present settings and member. The model decides which
// lines it hands to the callback, and one importer serves them all.
void TfrmBillImport::repropose()
{
    BillImport import(m_ctx.dm);
    const BillFormat *format = m_model->preview().format;
    const QString member = m_member->currentText().trimmed();
    validated(this, [&] { m_model->repropose([&](BillLine &line) { import.propose(line, format, member); }); });
}

void TfrmBillImport::learnRule()
{
    const BillLine *line = currentLine();
    // Proposals are renewed only after the rule was stored, so a refused rule leaves the lines as
    // they are.
    if (line && validated(this, [&] { BillImport(m_ctx.dm).learnCategory(*line); }))
        repropose();
}

void TfrmBillImport::learnAccount()
{
    const BillLine *line = currentLine();
    const QString member = m_member->currentText().trimmed();
    if (line && validated(this, [&] { BillImport(m_ctx.dm).learnAccount(*line, m_model->preview().format, member); }))
        repropose();
}

// Unlike learnAccount, which learns from what the line holds, this asks for the account first.
// Cancelling stores nothing.
void TfrmBillImport::mapMethod()
{
    const BillLine *line = currentLine();
    if (!line)
        return;
    const BillFormat *format = m_model->preview().format;
    // The method name is worked out from the trade and the bill's format, so the dialog shows the
    // text that methodOf gives.
    const std::optional<QString> account = askAccount(m_ctx.dm, BillImport::methodOf(line->trade, format), this);
    if (account && validated(this, [&] { BillImport(m_ctx.dm).mapMethod(*line, format, *account); }))
        repropose();
}

void TfrmBillImport::chooseLink()
{
    const BillLine *line = currentLine();
    if (!line || line->candidates.isEmpty())
        return;
    // Taken along with the line, since setChoice needs the row number and not the pointer.
    const int row = m_grid->currentIndex().row();
    const QString text = QStringLiteral("%1  %2  %3").arg(line->trade.date, line->amount.toDisplay(), line->remark);
    // The present choice is passed in with the candidates; a cancelled dialog returns nothing and
    // leaves it unchanged.
    if (const std::optional<int> choice = TfrmLinkChoice::ask(this, text, line->candidates, line->choice))
        m_model->setChoice(row, *choice);
}

void TfrmBillImport::editSettings()
{
    TfrmBillSettings settings(m_ctx, this);
    // The result is ignored because removals are carried out while the dialog is open, so the
    // settings may have changed however it was closed.
    settings.exec();
    // Lines not changed by hand follow what is left of the settings.
    if (!m_model->preview().lines.isEmpty())
        repropose();
}

// Derives the title and the two buttons from the preview each time instead of keeping counts of
// its own. Import needs at least one chosen line, accept at least one open proposal.
void TfrmBillImport::showCounts()
{
    const BillImport::Preview &p = m_model->preview();
    m_dataGroup->setTitle(p.lines.isEmpty() ? DataCaption : DataCaption + QStringLiteral("  ") + p.summary());
    m_import->setEnabled(p.chosen() > 0);
    m_accept->setEnabled(std::any_of(p.lines.cbegin(), p.lines.cend(), [](const BillLine &l) { return l.proposed; }));
}

void TfrmBillImport::BitBtn2Click()
{
    // A bill whose stated count differs from its rows was edited: booked on the user's word.
    const QString warning = m_model->preview().countWarning;
    // The acceptance is stored with the preview, so after an import that did not go through the
    // question is not asked again for the same bill. Answering no books nothing.
    if (!warning.isEmpty() && !m_model->preview().countAccepted) {
        if (!Messages::ask(this, warning + QStringLiteral("\n\n仍要导入这些交易吗？"), windowTitle()))
            return;
        m_model->acceptCount();
    }
    // The callback reads the preview from the model when it runs, so it includes the ticks, names
    // and links set by the user.
    bookImport(this, m_ctx, [&](const Progress &progress) { return BillImport(m_ctx.dm).run(m_model->preview(), progress); });
}

} // namespace orvalo
