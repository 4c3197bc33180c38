/*
 * Shows a workbook sheet in a read-only grid and books its rows, with an ImportKind supplying the
 * texts, one column width and the kind of entry. BitBtn1Click reads the chosen file into the
 * model, and BitBtn2Click later imports from that model, not from the file. The import button
 * stays off until a sheet with rows has been read.
 */
#include "import/TfrmD_Import.h"

#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "import/ImportBooking.h"
#include "import/SheetModel.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookReader.h"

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

const QString DataCaption = QStringLiteral("EXCEL数据");

} // namespace

// Subclasses differ by the kind they pass. The object name and title come from it, as does the
// hint naming what the workbook should hold.
TfrmD_Import::TfrmD_Import(WindowContext &ctx, const ImportKind &kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind)
{
    setObjectName(kind.window);
    setWindowTitle(kind.caption);
    resize(820, 520);

    auto *openGroup = new QGroupBox(QStringLiteral("打开EXCEL文件"), this);
    m_hint = new QLabel(kind.hint(), openGroup);
    m_hint->setWordWrap(true);
    m_open = new QPushButton(QStringLiteral("打开"), openGroup);
    auto *openRow = new QHBoxLayout(openGroup);
    openRow->addWidget(m_hint, 1);
    openRow->addWidget(m_open);

    m_dataGroup = new QGroupBox(DataCaption, this);
    m_model = new SheetModel(this);
    m_grid = new QTableView(m_dataGroup);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(m_dataGroup))->addWidget(m_grid);

    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_import->setEnabled(false);
    m_quit = new QPushButton(QStringLiteral("退出"), this);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_import);
    bar->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(openGroup);
    layout->addWidget(m_dataGroup, 1);
    layout->addLayout(bar);

    // Both functions are looked up at the click, so they can be replaced once the window exists.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                            QStringLiteral("Excel文件(*.xls);;Excel文件(*.xlsx)"));
    };
    readFile = WorkbookReader::readSheet1;
    connect(m_open, &QPushButton::clicked, this, &TfrmD_Import::BitBtn1Click);
    connect(m_import, &QPushButton::clicked, this, &TfrmD_Import::BitBtn2Click);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmD_Import::BitBtn1Click()
{
    const QString path = chooseFile();
    if (path.isEmpty())
        return;
    // Read into a local sheet first, so the model keeps its old rows if reading throws.
    WorkbookSheet sheet;
    try {
        sheet = readFile(path);
    } catch (const std::exception &e) {
        // An unreadable file, or one too large for memory, leaves the window as it was.
        Messages::error(this, WorkbookReader::messageOf(e));
        return;
    }
    m_model->setSheet(std::move(sheet));
    const int rows = m_model->rowCount();
    // The first five columns get 100 pixels each and the sixth the width set by the kind. A sheet
    // with three headings has just columns 0 to 2 sized.
    for (int c = 0; c < m_model->columnCount() && c < 5; ++c)
        m_grid->setColumnWidth(c, 100);
    if (m_model->columnCount() > 5)
        m_grid->setColumnWidth(5, m_kind.lastColumnWidth);
    m_dataGroup->setTitle(DataCaption + QStringLiteral("  共有 %1 条数据").arg(rows));
    // Also turns the button off again when a sheet without rows replaces one that had some.
    m_import->setEnabled(rows > 0);
}

void TfrmD_Import::BitBtn2Click()
{
    // The sheet is taken from the model when the callback runs, so what is booked is what the grid
    // shows.
    bookImport(this, m_ctx, [&](const Progress &progress) { return SheetImport(m_ctx.dm, m_kind).run(m_model->sheet(), progress); });
}

} // namespace orvalo
