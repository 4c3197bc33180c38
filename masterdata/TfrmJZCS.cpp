/*
 * Lets the user overwrite the use count of one row, in whichever table the caller names. save
 * hands the typed text to MasterRows::setUseCount; on success it runs the callback and closes,
 * otherwise the dialog stays open.
 */
#include "masterdata/TfrmJZCS.h"

#include "core/ui/Validated.h"
#include "masterdata/logic/MasterRows.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvalo {

TfrmJZCS::TfrmJZCS(TfrmDM &dm, const QString &table, qint64 id, qint64 count, const QString &groupTitle,
                   std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_table(table), m_id(id), m_onSaved(std::move(onSaved))
{
    setWindowTitle(QStringLiteral("修改记账次数"));
    auto *group = new QGroupBox(groupTitle, this);
    m_count = new QLineEdit(QString::number(count), group);
    m_count->setMaxLength(6);
    // Accepts zero to six digits, so 120 can be typed but -1 cannot. An empty field also passes.
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_count));
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("记账次数："), m_count);
    auto *button = new QPushButton(QStringLiteral("修改"), this);
    // Enter triggers save. There is no cancel button; Escape closes the dialog without running the
    // callback.
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &TfrmJZCS::save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(button, 0, Qt::AlignRight);
}

void TfrmJZCS::save()
{
    // The text is passed on as typed, so its conversion to a number is left to setUseCount.
    if (!validated(this, [this] { MasterRows::setUseCount(m_dm, m_table, m_id, m_count->text()); },
                   {{QStringLiteral("theCount"), m_count}}))
        return;
    if (m_onSaved)
        m_onSaved();
    accept();
}

} // namespace orvalo
