/*
 * Builds a dialog of optional search conditions and turns the ticked ones into an EntryFilter. The
 * constructor adds the date range, the caller's name lists and the remark to a ConditionGrid,
 * which the accessors then look up by key. Pressing the query button calls filter, hands the
 * result to the caller's function and closes the dialog; the close button rejects without calling
 * it.
 */
#include "entries/EntryQueryDialog.h"

#include "core/TfrmDM.h"
#include "core/ui/ConditionGrid.h"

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
    m_conditions = std::make_unique<ConditionGrid>(group);
    m_conditions->addDateRange(dateTick, dm.values().today());
    for (const NameCondition &c : names)
        m_conditions->addNames(c.key, c.tick, dm, c.names, c.nameColumn, c.table);
    m_conditions->addText(QStringLiteral("remark"), QStringLiteral("备        注"));

    m_query = new QPushButton(QStringLiteral("查询"), this);
    m_query->setDefault(true);
    m_close = new QPushButton(QStringLiteral("退出"), this);
    // The callback is moved into the connection, so it lives as long as the button does. It runs
    // before accept, while the condition controls still hold their values.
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

// Defined here because unique_ptr needs the complete ConditionGrid to delete it, and the header
// only declares that class.
EntryQueryDialog::~EntryQueryDialog() = default;

QCheckBox *EntryQueryDialog::tick(const QString &key) const
{
    return m_conditions->tick(key);
}

QComboBox *EntryQueryDialog::box(const QString &key) const
{
    return m_conditions->box(key);
}

QDateEdit *EntryQueryDialog::fromDate() const
{
    return m_conditions->from();
}

QDateEdit *EntryQueryDialog::toDate() const
{
    return m_conditions->to();
}

QLineEdit *EntryQueryDialog::remarkEdit() const
{
    return m_conditions->text(QStringLiteral("remark"));
}

EntryFilter EntryQueryDialog::filter() const
{
    EntryFilter f;
    // The null test matters: a window may leave out name conditions, as the transfer query does
    // with category and account, and filter still asks for all three.
    auto ticked = [this](const QString &key) { return tick(key) && tick(key)->isChecked(); };
    // Without the tick, the period keeps the default of a fresh EntryFilter.
    if (ticked(QStringLiteral("date"))) {
        f.period = EntryFilter::Period::Between;
        f.from = fromDate()->date().toString(DateFormat);
        f.to = toDate()->date().toString(DateFormat);
    }
    const std::pair<const char *, std::optional<QString> EntryFilter::*> names[] = {
        {"category", &EntryFilter::category}, {"account", &EntryFilter::account}, {"member", &EntryFilter::member}};
    // An unticked name leaves its optional unset. A ticked one is set to whatever the box shows,
    // so a blank box gives an empty text, not an unset condition.
    for (const auto &[key, slot] : names)
        if (ticked(QLatin1String(key)))
            f.*slot = box(QLatin1String(key))->currentText();
    if (ticked(QStringLiteral("remark")))
        f.remark = remarkEdit()->text();
    return f;
}

} // namespace orvalo
