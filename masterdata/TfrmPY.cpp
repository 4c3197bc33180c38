/*
 * Shows a row's quick code in a single edit and writes the trimmed text back through
 * MasterRows::setQuickCode. The row is identified by table name and id, so the dialog is not tied
 * to one table.
 */
#include "masterdata/TfrmPY.h"

#include "core/ui/Validated.h"
#include "masterdata/logic/MasterRows.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmPY::TfrmPY(TfrmDM &dm, const QString &table, qint64 id, const QString &code, const QString &title,
               std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_table(table), m_id(id), m_onSaved(std::move(onSaved))
{
    setWindowTitle(title);
    auto *group = new QGroupBox(title, this);
    m_code = new QLineEdit(code, group);
    // Set after the text, so a code longer than 20 characters is already cut to 20 when the dialog
    // opens.
    m_code->setMaxLength(20);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("拼  音  码："), m_code);
    auto *button = new QPushButton(QStringLiteral("修改"), this);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &TfrmPY::save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(button, 0, Qt::AlignRight);
}

void TfrmPY::save()
{
    // When validated() returns false the dialog stays open and the callback is not run.
    if (!validated(this, [this] { MasterRows::setQuickCode(m_dm, m_table, m_id, m_code->text().trimmed()); },
                   {{QStringLiteral("thePY"), m_code}}))
        return;
    if (m_onSaved)
        m_onSaved();
    accept();
}

} // namespace orvalo
