/*
 * Builds the condition box and button column of a report window and turns their state into a
 * ReportFilter. The window adds its conditions under string keys after construction, puts top()
 * into its own layout and connects the buttons. When it computes, filter() looks the same keys up
 * again, so a key must be spelled alike in both places.
 */
#include "reports/ReportControls.h"

#include "core/ui/ConditionGrid.h"
#include "core/ui/WindowContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

// m_grid is built inside m_group, so m_group must stay declared before it. m_top has no parent
// until the window's layout takes it.
ReportControls::ReportControls(QWidget *window, WindowContext &ctx, const QString &groupTitle, const QString &dateTick,
                               bool dateTicked, bool printable)
    : m_ctx(ctx), m_group(new QGroupBox(groupTitle, window)), m_grid(std::make_unique<ConditionGrid>(m_group)),
      m_top(new QHBoxLayout)
{
    m_grid->addDateRange(dateTick, ctx.values.today());
    m_grid->tick(QStringLiteral("date"))->setChecked(dateTicked);
    m_compute = new QPushButton(QStringLiteral("统计"), window);
    m_export = new QPushButton(QStringLiteral("Excel"), window);
    auto *quit = new QPushButton(QStringLiteral("退出"), window);
    m_export->setEnabled(false);
    QObject::connect(quit, &QPushButton::clicked, window, &QWidget::close);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_compute);
    buttons->addWidget(m_export);
    if (printable) {
        m_print = new QPushButton(QStringLiteral("打印"), window);
        m_print->setEnabled(false);
        buttons->addWidget(m_print);
    }
    buttons->addWidget(quit);
    buttons->addStretch();
    m_top->addWidget(m_group, 1);
    m_top->addLayout(buttons);
}

// Defaulted here because unique_ptr needs the complete ConditionGrid to delete it, and the header
// only declares it.
ReportControls::~ReportControls() = default;

void ReportControls::addNames(const QString &key, const QString &tick, LookupKind names, const QString &table,
                              const QString &column)
{
    // The grid takes the column before the table, the reverse of this method's order. Both are
    // strings, so a swap would still compile.
    m_grid->addNames(key, tick, m_ctx.dm, names, column, table);
}

void ReportControls::addAccountAndMember()
{
    addNames(QStringLiteral("account"), QStringLiteral("账户名称"), LookupKind::Accounts, QStringLiteral("SAccount"),
             QStringLiteral("AName"));
    addNames(QStringLiteral("member"), QStringLiteral("家庭成员"), LookupKind::FamilyMembers, QStringLiteral("SFamily"),
             QStringLiteral("FName"));
}

QComboBox *ReportControls::addItems(const QString &key, const QString &tick, const QStringList &items,
                                    const QString &first)
{
    QComboBox *box = m_grid->addChoices(key, tick, items);
    box->setCurrentText(first);
    m_grid->tick(key)->setChecked(true);
    return box;
}

QCheckBox *ReportControls::tick(const QString &key) const
{
    return m_grid->tick(key);
}

QComboBox *ReportControls::box(const QString &key) const
{
    return m_grid->box(key);
}

QDateEdit *ReportControls::from() const
{
    return m_grid->from();
}

QDateEdit *ReportControls::to() const
{
    return m_grid->to();
}

ReportFilter ReportControls::filter() const
{
    ReportFilter f;
    if (tick(QStringLiteral("date"))->isChecked())
        std::tie(f.from, f.to) = dates();
    // Gives nothing both for an unticked condition and for one the window did not add, such as
    // "name" in TfrmPage1; the null test must come before isChecked.
    const auto ticked = [this](const char *key) -> std::optional<QString> {
        const QString k = QLatin1String(key);
        if (tick(k) && tick(k)->isChecked())
            return box(k)->currentText();
        return std::nullopt;
    };
    // For the category, unticked and ticked but empty both become an empty string, unlike the two
    // optional fields below.
    f.category = ticked("name").value_or(QString());
    f.account = ticked("account"); // an empty box compares with the empty name: nothing matches
    f.member = ticked("member");
    return f;
}

std::pair<QString, QString> ReportControls::dates() const
{
    // Zero-padded, year first, so text order is date order: "2024-02-09" sorts before
    // "2024-10-01".
    const QString format = QStringLiteral("yyyy-MM-dd");
    return {m_grid->from()->date().toString(format), m_grid->to()->date().toString(format)};
}

} // namespace orvalo
