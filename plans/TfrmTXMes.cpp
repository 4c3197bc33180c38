#include "plans/TfrmTXMes.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmTXMes::TfrmTXMes(const ReminderBox &box, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(box.caption);
    auto *layout = new QVBoxLayout(this);
    for (const QString &line : box.lines) {
        auto *label = new QLabel(line, this);
        label->setTextFormat(Qt::PlainText);
        // The box grows to the amounts line; only the user's hint may wrap.
        label->setWordWrap(&line == &box.lines.last());
        layout->addWidget(label);
        m_lines << label;
    }
    m_ok = new QPushButton(QStringLiteral("知道了"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_ok, 0, Qt::AlignCenter);
}

} // namespace orvalo
