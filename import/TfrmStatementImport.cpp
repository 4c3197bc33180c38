/*
 * Takes a bank statement from file to booked lines. openFile() stores the path, read() turns the
 * file into a statement and then into a preview for the account and member in the boxes at that
 * moment, and the model holds that preview for the grid. chooseLink() and the accept button act on
 * the model's lines, and book() hands that same preview to StatementImport. editMap() shares the
 * path: it lets the user describe the columns, selects the new layout and reads again. The caption
 * and buttons are worked out from the model's preview in showCounts().
 */
#include "import/TfrmStatementImport.h"

#include "core/LookupKind.h"
#include "core/TfrmDM.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "import/ImportBooking.h"
#include "import/StatementModel.h"
#include "import/TfrmLinkChoice.h"
#include "import/TfrmStatementMap.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/WorkbookReader.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DataCaption = QStringLiteral("流水数据");
// Shown as the first entry of the layout box and also compared with its text in read(), where it
// stands for no chosen layout.
const QString Recognised = QStringLiteral("自动识别");

} // namespace

TfrmStatementImport::TfrmStatementImport(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TfrmStatementImport"));
    setWindowTitle(QStringLiteral("银行流水导入"));
    resize(1000, 600);

    auto *openGroup = new QGroupBox(QStringLiteral("打开银行流水文件"), this);
    m_layout = new QComboBox(openGroup);
    m_account = new QComboBox(openGroup);
    makeLookupBox(m_account, ctx.dm, ctx.dm.names(LookupKind::Accounts), QStringLiteral("AName"), QStringLiteral("SAccount"));
    m_account->setCurrentText(ctx.values.DefaultItems.AName);
    m_account->setMinimumWidth(120);
    m_member = new QComboBox(openGroup);
    m_member->setEditable(true);
    m_member->addItems(ctx.dm.names(LookupKind::FamilyMembers));
    // Without a default member the first one is taken; with an empty list itemText(0) is empty
    // too. The box is editable, so a name not in the list can come through, and read() trims it.
    m_member->setCurrentText(ctx.values.DefaultItems.FName.isEmpty() ? m_member->itemText(0) : ctx.values.DefaultItems.FName);
    m_open = new QPushButton(QStringLiteral("打开"), openGroup);
    m_map = new QPushButton(QStringLiteral("设置列…"), openGroup);
    m_map->setToolTip(QStringLiteral("没有内置格式的银行：设置一次各列的含义，以名称保存在本账本中"));
    auto *openRow = new QHBoxLayout(openGroup);
    auto *hint = new QLabel(QStringLiteral("网上银行下载的交易明细（CSV、XLS或XLSX文件）"), openGroup);
    hint->setWordWrap(true);
    openRow->addWidget(hint, 1);
    openRow->addWidget(new QLabel(QStringLiteral("格式"), openGroup));
    openRow->addWidget(m_layout);
    openRow->addWidget(new QLabel(QStringLiteral("账户"), openGroup));
    openRow->addWidget(m_account);
    openRow->addWidget(new QLabel(QStringLiteral("家庭成员"), openGroup));
    openRow->addWidget(m_member);
    openRow->addWidget(m_open);
    openRow->addWidget(m_map);
    fillLayouts(Recognised);

    m_dataGroup = new QGroupBox(DataCaption, this);
    m_model = new StatementModel(this);
    m_grid = new QTableView(m_dataGroup);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_linkAction = new QAction(QStringLiteral("选择对应…"), m_grid);
    m_linkAction->setEnabled(false);
    m_grid->addAction(m_linkAction);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    (new QVBoxLayout(m_dataGroup))->addWidget(m_grid);

    m_accept = new QPushButton(QStringLiteral("接受建议"), this);
    m_accept->setToolTip(QStringLiteral("按以往记账建议的类别（斜体）作为确定的类别"));
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_quit = new QPushButton(QStringLiteral("退出"), this);
    m_accept->setEnabled(false);
    m_import->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_accept);
    bar->addStretch();
    bar->addWidget(m_import);
    bar->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(openGroup);
    layout->addWidget(m_dataGroup, 1);
    layout->addLayout(bar);

    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                            QStringLiteral("银行流水(*.csv *.txt *.xls *.xlsx);;所有文件(*)"));
    };
    connect(m_open, &QPushButton::clicked, this, &TfrmStatementImport::openFile);
    connect(m_map, &QPushButton::clicked, this, &TfrmStatementImport::editMap);
    connect(m_import, &QPushButton::clicked, this, &TfrmStatementImport::book);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, [this] {
        m_model->acceptProposals();
        showCounts();
    });
    // read() and chooseLink() don't call showCounts() themselves: after them the caption and the
    // buttons depend on this signal of the model.
    connect(m_model, &StatementModel::choiceChanged, this, &TfrmStatementImport::showCounts);
    connect(m_linkAction, &QAction::triggered, this, &TfrmStatementImport::chooseLink);
    // The selection model exists only since setModel() above and is replaced if another model is
    // set, which would drop this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        const auto &lines = m_model->preview().lines;
        m_linkAction->setEnabled(current.row() >= 0 && current.row() < lines.size() && !lines[current.row()].candidates.isEmpty());
    });
}

void TfrmStatementImport::fillLayouts(const QString &current)
{
    m_layout->clear();
    m_layout->addItem(Recognised);
    for (const StatementLayout &l : StatementMaps(m_ctx.dm).layouts())
        m_layout->addItem(l.name);
    // A name not in the box leaves the first entry current, automatic recognition, since the box
    // is not editable.
    m_layout->setCurrentText(current);
}

void TfrmStatementImport::openFile()
{
    const QString path = chooseFile();
    if (path.isEmpty())
        return;
    m_path = path;
    read();
}

void TfrmStatementImport::read()
{
    const QString chosen = m_layout->currentText() == Recognised ? QString() : m_layout->currentText();
    BankStatement statement;
    try {
        statement = StatementReader::read(m_path, StatementMaps(m_ctx.dm).layouts(), chosen);
    } catch (const std::exception &e) {
        // What was shown was of another file: it goes, so no other file's lines are booked.
        m_model->setPreview({});
        Messages::error(this, WorkbookReader::messageOf(e));
        return;
    }
    StatementImport::Preview preview;
    if (!validated(this,
                   [&] {
                       preview = StatementImport(m_ctx.dm).preview(statement, m_account->currentText(),
                                                                   m_member->currentText().trimmed());
                   },
                   {{QStringLiteral("account"), m_account}, {QStringLiteral("member"), m_member}}))
        return;
    m_model->setPreview(std::move(preview));
    m_grid->resizeColumnsToContents();
    // A remark column sized to its contents can fill the window: one of 600 pixels is cut to 240,
    // one of 90 stays.
    m_grid->setColumnWidth(StatementModel::Remark, std::min(m_grid->columnWidth(StatementModel::Remark), 240));
}

void TfrmStatementImport::editMap()
{
    // A file already opened is used again; the dialog comes up only when there is none yet. The
    // path chosen here is kept even if the map is then cancelled, so the next call does not ask
    // again.
    if (m_path.isEmpty())
        m_path = chooseFile();
    if (m_path.isEmpty())
        return;
    TfrmStatementMap map(m_ctx, m_path, this);
    if (map.exec() != QDialog::Accepted)
        return;
    // The box is filled anew to include the saved map, and its name is made current so that read()
    // uses it instead of automatic recognition.
    fillLayouts(map.savedName());
    read();
}

void TfrmStatementImport::chooseLink()
{
    const int row = m_grid->currentIndex().row();
    const auto &lines = m_model->preview().lines;
    // The action was enabled when the current row last changed, and a later preview may have other
    // lines, so the row and its candidates are checked again. Without a current cell the row is
    // -1.
    if (row < 0 || row >= lines.size() || lines[row].candidates.isEmpty())
        return;
    const StatementEntry &e = lines[row];
    const QString text = QStringLiteral("%1  %2  %3").arg(e.line.date, e.line.amount.toDisplay(), e.remark);
    // Tests for an answer, not its value: -2, none of them, is stored like an index, while a
    // cancel leaves the line's choice as it was.
    if (const std::optional<int> choice = TfrmLinkChoice::ask(this, text, e.candidates, e.choice))
        m_model->setChoice(row, *choice);
}

void TfrmStatementImport::showCounts()
{
    const StatementImport::Preview &p = m_model->preview();
    m_dataGroup->setTitle(p.lines.isEmpty() ? DataCaption : DataCaption + QStringLiteral("  ") + p.summary());
    m_import->setEnabled(p.chosen() > 0);
    m_accept->setEnabled(std::any_of(p.lines.cbegin(), p.lines.cend(), [](const StatementEntry &e) { return e.proposed; }));
}

void TfrmStatementImport::book()
{
    // Books the lines as the model holds them, with the user's choices; the file is not read again
    // here.
    bookImport(this, m_ctx, [&](const Progress &progress) { return StatementImport(m_ctx.dm).run(m_model->preview(), progress); });
}

} // namespace orvalo
