/*
 * Shows the first rows of a statement file and builds a column map from what the user picks.
 * Control runs in a chain: loadSample() reads the file in the chosen encoding, fills the table and
 * calls headingsChanged(), which offers the cells of the heading row in each column box. A click
 * on a table row only sets the skip count, whose change leads to headingsChanged() as well. save()
 * stores the result of map() and closes the window only when that succeeded.
 */
#include "import/TfrmStatementMap.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/StatementReader.h"
#include "import/logic/WorkbookReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalo {

namespace {

constexpr int SampleRows = 14;

// Indexed by Field in the constructor, so the order must be that of the enum, and a new Field
// needs its title here.
const char *const FieldTitles[] = {"日期列", "金额列（正负）", "收入列", "支出列", "对方列", "摘要列", "余额列"};

} // namespace

TfrmStatementMap::TfrmStatementMap(WindowContext &ctx, const QString &path, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_path(path)
{
    setObjectName(QStringLiteral("TfrmStatementMap"));
    setWindowTitle(QStringLiteral("设置流水的列"));
    resize(980, 640);

    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("如：某某农商银行"));
    m_encoding = new QComboBox(this);
    for (const QString &e : StatementLayout::encodings())
        m_encoding->addItem(e.isEmpty() ? QStringLiteral("自动") : e, e);
    m_skip = new QSpinBox(this);
    m_skip->setRange(0, 1000);
    m_skip->setToolTip(QStringLiteral("表头之前的行数；也可在下面点表头所在的行"));
    m_dateFormat = new QComboBox(this);
    for (const QString &f : StatementLayout::dateFormats())
        m_dateFormat->addItem(f.isEmpty() ? QStringLiteral("自动") : f, f);
    m_credit = new QCheckBox(QStringLiteral("正数为支出（信用卡）"), this);
    m_sample = new QTableWidget(this);
    m_sample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sample->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sample->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("格式名称："), m_name);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("编码："), this));
    fileRow->addWidget(m_encoding);
    fileRow->addWidget(new QLabel(QStringLiteral("跳过的行数："), this));
    fileRow->addWidget(m_skip);
    fileRow->addWidget(new QLabel(QStringLiteral("日期格式："), this));
    fileRow->addWidget(m_dateFormat);
    fileRow->addWidget(m_credit);
    fileRow->addStretch();
    form->addRow(fileRow);
    auto *grid = new QGridLayout;
    for (int f = 0; f < FieldCount; ++f) {
        m_columns[f] = new QComboBox(this);
        m_columns[f]->setMinimumWidth(130);
        // Four fields to a grid row, each taking two columns for label and box: field 5 (Remark)
        // goes to row 1, columns 2 and 3.
        grid->addWidget(new QLabel(QString::fromUtf8(FieldTitles[f]) + QStringLiteral("："), this), f / 4, (f % 4) * 2);
        grid->addWidget(m_columns[f], f / 4, (f % 4) * 2 + 1);
    }
    form->addRow(grid);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("金额在一列（带正负号）时选金额列；收入和支出分两列时选这两列。"), this), 1);
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("文件的前几行（点表头所在的行）："), this));
    layout->addWidget(m_sample, 1);
    layout->addLayout(buttons);

    // Connected after the boxes were filled, because their first entry would already set off
    // loadSample() while m_sample does not exist yet. The first load is therefore called by hand
    // below.
    connect(m_encoding, &QComboBox::currentIndexChanged, this, &TfrmStatementMap::loadSample);
    connect(m_skip, &QSpinBox::valueChanged, this, &TfrmStatementMap::headingsChanged);
    // The index of the clicked row is the number of rows before it: a click on row 3 skips rows 0
    // to 2.
    connect(m_sample, &QTableWidget::cellClicked, this, [this](int row, int) { m_skip->setValue(row); });
    connect(m_save, &QPushButton::clicked, this, &TfrmStatementMap::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    loadSample();
}

void TfrmStatementMap::loadSample()
{
    try {
        m_rows = StatementReader::rows(m_path, m_encoding->currentData().toString());
    } catch (const WorkbookError &e) {
        m_rows.clear();
        Messages::error(this, e.message);
    }
    const int shown = int(std::min<qsizetype>(m_rows.size(), SampleRows));
    int width = 0;
    for (int r = 0; r < shown; ++r)
        width = std::max(width, int(m_rows[r].second.size()));
    m_sample->clear();
    m_sample->setRowCount(shown);
    m_sample->setColumnCount(width);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < m_rows[r].second.size(); ++c)
            m_sample->setItem(r, c, new QTableWidgetItem(m_rows[r].second[c].trimmed()));
    m_sample->resizeColumnsToContents();
    headingsChanged();
}

void TfrmStatementMap::headingsChanged()
{
    // Looks in all rows read, not only those shown: a skip of 20 finds its headings in a longer
    // file, though the table has no such row to select. Past the end of the file only the blank
    // entry is left.
    const int at = m_skip->value();
    const QStringList headings = at < m_rows.size() ? m_rows[at].second : QStringList();
    m_sample->selectRow(at);
    for (QComboBox *box : m_columns) {
        const QString kept = box->currentText();
        box->clear();
        box->addItem(QString());
        for (const QString &h : headings)
            if (!h.trimmed().isEmpty())
                box->addItem(h.trimmed());
        // A pick survives when the new heading row has the same text; otherwise the box stays on
        // the blank entry, no column.
        box->setCurrentText(kept);
    }
}

StatementLayout TfrmStatementMap::map() const
{
    // Columns are stored by heading text, not by position. Designated initialisers must keep the
    // order in which StatementLayout declares its members.
    return {.name = m_name->text().trimmed(), .encoding = m_encoding->currentData().toString(), .skip = m_skip->value(),
            .date = m_columns[Date]->currentText(), .dateFormat = m_dateFormat->currentData().toString(),
            .amount = m_columns[Amount]->currentText(), .in = m_columns[In]->currentText(), .out = m_columns[Out]->currentText(),
            .party = m_columns[Party]->currentText(), .remark = m_columns[Remark]->currentText(),
            .balance = m_columns[Balance]->currentText(), .spendingPositive = m_credit->isChecked()};
}

void TfrmStatementMap::save()
{
    const StatementLayout m = map();
    if (!validated(this, [&] { StatementMaps(m_ctx.dm).save(m); },
                   {{QStringLiteral("name"), m_name}, {QStringLiteral("date"), m_columns[Date]}, {QStringLiteral("amount"), m_columns[Amount]}}))
        return;
    // Set only after the save went through, from the same map that was stored: TfrmStatementImport
    // selects the new layout by this name.
    m_saved = m.name;
    accept();
}

} // namespace orvalo
