#include "import/TfrmBillImport.h"

#include "core/LookupKind.h"
#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/RowProgress.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "import/BillModel.h"
#include "import/TfrmBillSettings.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/WorkbookReader.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DataCaption = QStringLiteral("账单数据");

// The category, account and member cells are edited in a box listing the book's names; a name
// typed new is created when the trade is booked, as a posting creates it.
class NameDelegate : public QStyledItemDelegate
{
public:
    NameDelegate(TfrmDM &dm, BillModel *model, QObject *parent) : QStyledItemDelegate(parent), m_dm(dm), m_model(model) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        const bool income = m_model->preview().lines[index.row()].income;
        switch (index.column()) {
        case BillModel::Category:
            box->addItems(m_dm.names(income ? LookupKind::IncomeCategories : LookupKind::ExpenseCategories));
            break;
        case BillModel::Account:
            box->addItems(m_dm.names(LookupKind::Accounts));
            break;
        default:
            box->addItems(m_dm.names(LookupKind::FamilyMembers));
            break;
        }
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    TfrmDM &m_dm;
    BillModel *m_model;
};

} // namespace

TfrmBillImport::TfrmBillImport(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TfrmBillImport"));
    setWindowTitle(QStringLiteral("账单导入"));
    resize(1000, 600);

    auto *openGroup = new QGroupBox(QStringLiteral("打开账单文件"), this);
    auto *hint = new QLabel(QStringLiteral("支付宝或微信支付导出的账单明细（CSV文件或EXCEL文件）"), openGroup);
    hint->setWordWrap(true);
    m_member = new QComboBox(openGroup);
    m_member->setEditable(true);
    m_member->addItems(ctx.dm.names(LookupKind::FamilyMembers));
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
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(m_dataGroup))->addWidget(m_grid);

    m_rule = new QPushButton(QStringLiteral("记住类别"), this);
    m_rule->setToolTip(QStringLiteral("以后交易对方相同的交易记到此行的类别"));
    m_account = new QPushButton(QStringLiteral("记住账户"), this);
    m_account->setToolTip(QStringLiteral("以后同一付款方式的交易记到此行的账户和家庭成员"));
    m_settings = new QPushButton(QStringLiteral("账单设置"), this);
    m_settings->setToolTip(QStringLiteral("查看或删除记住的账户和类别"));
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_quit = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *b : {m_rule, m_account, m_import})
        b->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_rule);
    bar->addWidget(m_account);
    bar->addWidget(m_settings);
    bar->addStretch();
    bar->addWidget(m_import);
    bar->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(openGroup);
    layout->addWidget(m_dataGroup, 1);
    layout->addLayout(bar);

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
    connect(m_member, &QComboBox::currentTextChanged, this, &TfrmBillImport::repropose);
    connect(m_model, &BillModel::choiceChanged, this, &TfrmBillImport::showCounts);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const BillLine *line = currentLine();
        m_rule->setEnabled(line && line->status == BillLine::Book);
        m_account->setEnabled(line && line->status == BillLine::Book);
    });
}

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
    if (!validated(this, [&] { preview = BillImport(m_ctx.dm).preview(bill, m_member->currentText().trimmed()); },
                   {{QStringLiteral("member"), m_member}}))
        return;
    m_model->setPreview(std::move(preview));
    m_grid->resizeColumnsToContents();
    m_grid->setColumnWidth(BillModel::Remark, std::min(m_grid->columnWidth(BillModel::Remark), 260));
}

const BillLine *TfrmBillImport::currentLine() const
{
    const int row = m_grid->currentIndex().row();
    const auto &lines = m_model->preview().lines;
    return row >= 0 && row < lines.size() ? &lines[row] : nullptr;
}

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

void TfrmBillImport::editSettings()
{
    TfrmBillSettings settings(m_ctx, this);
    settings.exec();
    // Lines not changed by hand follow what is left of the settings.
    if (!m_model->preview().lines.isEmpty())
        repropose();
}

void TfrmBillImport::showCounts()
{
    const BillImport::Preview &p = m_model->preview();
    m_dataGroup->setTitle(p.lines.isEmpty() ? DataCaption : DataCaption + QStringLiteral("  ") + p.summary());
    m_import->setEnabled(p.chosen() > 0);
}

void TfrmBillImport::BitBtn2Click()
{
    BillImport::Result result;
    // The dialog goes with the call, before any refusal is shown.
    if (!validated(this, [&] { result = BillImport(m_ctx.dm).run(m_model->preview(), importProgress(this)); }))
        return;
    // Nothing was booked; the window stays for another try.
    if (result.cancelled)
        return showImportCancelled(this);
    Messages::info(this, result.message());
    m_ctx.mySum();
    accept();
}

} // namespace orvalo
