/*
 * Builds a modal list with one row per candidate, in the order given, and a last row for none of
 * them, so that a row's number is the candidate's index. ask() shows it and turns the outcome into
 * an optional: nothing when cancelled, otherwise choice(). A caller can thus tell a cancel from
 * the answer -2.
 */
#include "import/TfrmLinkChoice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmLinkChoice::TfrmLinkChoice(const QString &line, const QList<SourceMatch::Candidate> &candidates, int current,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLinkChoice"));
    setWindowTitle(QStringLiteral("选择对应的记录"));
    m_list = new QListWidget(this);
    for (const SourceMatch::Candidate &c : candidates)
        m_list->addItem(QStringLiteral("%1  %2").arg(c.date, c.text));
    m_list->addItem(QStringLiteral("都不是，作为新记录导入"));
    // A negative current selects the last row, "none of them": with three candidates that is row
    // 3.
    m_list->setCurrentRow(current >= 0 ? current : int(candidates.size()));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("这一条可能已由另一来源记过：\n%1\n请选择它对应的记录：").arg(line), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(520, 300);
}

int TfrmLinkChoice::choice() const
{
    const int row = m_list->currentRow();
    // With three candidates count() is 4: rows 0 to 2 are returned as they are, and row 3 gives
    // -2, as does a list with no current row.
    return row < 0 || row == m_list->count() - 1 ? -2 : row;
}

std::optional<int> TfrmLinkChoice::ask(QWidget *parent, const QString &line, const QList<SourceMatch::Candidate> &candidates,
                                       int current)
{
    TfrmLinkChoice dialog(line, candidates, current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace orvalo
