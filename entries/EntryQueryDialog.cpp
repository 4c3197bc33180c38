#include "entries/EntryQueryDialog.h"

#include "core/TfrmDM.h"
#include "core/ui/DatePicker.h"
#include "core/ui/LookupBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

EntryQueryDialog::EntryQueryDialog(TfrmDM &dm, const QString &caption, const QString &dateTick,
                                   const QList<NameCondition> &names, std::function<void(const EntryFilter &)> apply,
                                   QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *grid = new QGridLayout(group);
    auto addTick = [&](const QString &key, const QString &text, int row) {
        auto *box = new QCheckBox(text, group);
        m_ticks.insert(key, box);
        grid->addWidget(box, row, 0);
        return box;
    };

    const QDate today = dm.values().today();
    QCheckBox *dateBox = addTick(QStringLiteral("date"), dateTick, 0);
    dateBox->setChecked(true);
    m_from = makeDatePicker(today.addMonths(-1), group);
    m_to = makeDatePicker(today, group);
    auto *range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至："), group));
    range->addWidget(m_to);
    grid->addLayout(range, 0, 1);
    for (QDateEdit *picker : {m_from, m_to})
        connect(picker, &QDateEdit::dateChanged, dateBox, [dateBox] { dateBox->setChecked(true); });

    int row = 1;
    for (const NameCondition &c : names) {
        QCheckBox *ticked = addTick(c.key, c.tick, row);
        auto *box = new QComboBox(group);
        if (c.nameColumn.isEmpty()) {
            box->addItems(dm.names(c.names));
            box->setCurrentIndex(-1);
        } else {
            makeLookupBox(box, dm, dm.names(c.names), c.nameColumn, c.table);
            connect(box->lineEdit(), &QLineEdit::textEdited, ticked, [ticked] { ticked->setChecked(true); });
        }
        connect(box, &QComboBox::activated, ticked, [ticked] { ticked->setChecked(true); });
        m_boxes.insert(c.key, box);
        grid->addWidget(box, row++, 1);
    }
    QCheckBox *remarkBox = addTick(QStringLiteral("remark"), QStringLiteral("备        注"), row);
    m_remark = new QLineEdit(group);
    connect(m_remark, &QLineEdit::textEdited, remarkBox, [remarkBox] { remarkBox->setChecked(true); });
    grid->addWidget(m_remark, row, 1);

    m_query = new QPushButton(QStringLiteral("查询"), this);
    m_query->setDefault(true);
    m_close = new QPushButton(QStringLiteral("退出"), this);
    connect(m_query, &QPushButton::clicked, this, [this, apply = std::move(apply)] {
        apply(filter());
        accept();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_query);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

EntryFilter EntryQueryDialog::filter() const
{
    EntryFilter f;
    auto ticked = [this](const QString &key) { return m_ticks.contains(key) && m_ticks.value(key)->isChecked(); };
    if (ticked(QStringLiteral("date"))) {
        f.period = EntryFilter::Period::Between;
        f.from = m_from->date().toString(DateFormat);
        f.to = m_to->date().toString(DateFormat);
    }
    const std::pair<const char *, std::optional<QString> EntryFilter::*> names[] = {
        {"category", &EntryFilter::category}, {"account", &EntryFilter::account}, {"member", &EntryFilter::member}};
    for (const auto &[key, slot] : names)
        if (ticked(QLatin1String(key)))
            f.*slot = m_boxes.value(QLatin1String(key))->currentText();
    if (ticked(QStringLiteral("remark")))
        f.remark = m_remark->text();
    return f;
}

} // namespace orvalo
