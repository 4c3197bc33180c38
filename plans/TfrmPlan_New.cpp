/*
 * Builds the dialog that turns a kind, names, an amount, a repetition rule and a date range into a
 * saved plan. The kind buttons choose which of several stacked name boxes is visible, and the rule
 * buttons choose which number boxes rule() reads. Both groups use list positions as button ids, so
 * the order of PlanKind::all() and of ruleLines() ties the widgets to the logic. Saving confirms
 * new names first, then gathers the input and hands it to Plans; the dialog closes only when that
 * succeeds.
 */
#include "plans/TfrmPlan_New.h"

#include "core/TfrmDM.h"
#include "core/TextLimits.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/DatePicker.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Messages.h"
#include "core/ui/RadioKeys.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "plans/logic/Plans.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// One rule radio button and what follows it on its line: texts and number boxes in order.
struct RuleLine
{
    // The radio button's text. Two lines share the caption "每", so a rule is told apart by its
    // position, not by its caption.
    QString caption;
    struct Number
    {
        // Key into m_numbers; it must be unique across all lines, or a later box would replace an
        // earlier one there.
        QString key;
        // Inclusive limits of the box and the value it starts with.
        int low, high, initial;
        QString after;
    };
    // Empty for a rule without parameters, such as the daily one.
    QList<Number> numbers;
};

const QList<RuleLine> &ruleLines()
{
    // The position of a line is its button id and the case number in rule(), so reordering or
    // inserting lines means changing that switch too. Days of a month stop at 28, a day that every
    // month has, February included.
    static const QList<RuleLine> lines = {
        {QStringLiteral("每天 执行"), {}},
        {QStringLiteral("每"), {{QStringLiteral("days"), 1, 31, 7, QStringLiteral("日 执行")}}},
        {QStringLiteral("每月"), {{QStringLiteral("day"), 1, 28, 20, QStringLiteral("日 执行")}}},
        {QStringLiteral("每年"),
         {{QStringLiteral("yearMonth"), 1, 12, 1, QStringLiteral("月")},
          {QStringLiteral("yearDay"), 1, 28, 20, QStringLiteral("日 执行")}}},
        {QStringLiteral("每"),
         {{QStringLiteral("months"), 1, 12, 3, QStringLiteral("月")},
          {QStringLiteral("monthsDay"), 1, 28, 20, QStringLiteral("日 执行")}}},
    };
    return lines;
}

QComboBox *lookup(QWidget *parent, TfrmDM &dm, LookupKind kind, const QString &column, const QString &table,
                  const QString &initial)
{
    auto *box = new QComboBox(parent);
    makeLookupBox(box, dm, dm.names(kind), column, table);
    // Set after makeLookupBox() has received the names, so the default is applied to the box in
    // its final form.
    box->setCurrentText(initial);
    return box;
}

} // namespace

TfrmPlan_New::TfrmPlan_New(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("新建计划"));
    TfrmDM &dm = ctx.dm;
    const DefaultItems &defaults = ctx.values.DefaultItems;

    auto *first = new QGroupBox(QStringLiteral("第一步"), this);
    auto *firstLayout = new QGridLayout(first);
    auto *kindLine = new QHBoxLayout;
    m_kinds = new QButtonGroup(this);
    for (int i = 0; i < PlanKind::all().size(); ++i) {
        auto *radio = new QRadioButton(PlanKind::all()[i].word, first);
        m_kinds->addButton(radio, i);
        kindLine->addWidget(radio);
    }
    kindLine->addStretch();
    firstLayout->addLayout(kindLine, 0, 0, 1, 2);
    m_nameLabel = new QLabel(first);
    firstLayout->addWidget(m_nameLabel, 1, 0);
    // One box per kind, all in the same grid cell, with setKind() showing one of them. A name
    // typed for one kind is therefore still there after switching to another and back. The default
    // comes through a member pointer, so each kind names its own field of DefaultItems.
    for (const PlanKind &k : PlanKind::all()) {
        QComboBox *box = lookup(first, dm, k.names, k.nameTableColumn, k.nameTable, defaults.*k.defaultName);
        firstLayout->addWidget(box, 1, 1);
        m_names << box;
    }
    m_account = lookup(first, dm, LookupKind::Accounts, QStringLiteral("AName"), QStringLiteral("SAccount"), defaults.AName);
    m_member = lookup(first, dm, LookupKind::FamilyMembers, QStringLiteral("FName"), QStringLiteral("SFamily"), defaults.FName);
    m_amount = new QLineEdit(first);
    makeAmountEdit(m_amount);
    m_remark = new QLineEdit(first);
    m_remark->setMaxLength(TextLimits::PlanRemark);
    const std::pair<QString, QWidget *> rows[] = {
        {QStringLiteral("账户名称："), m_account},
        {QStringLiteral("家庭成员："), m_member},
        {QStringLiteral("金        额："), m_amount},
        {QStringLiteral("备        注："), m_remark},
    };
    // Rows 0 and 1 are taken by the kind buttons and the name box.
    int row = 2;
    for (const auto &[label, field] : rows) {
        firstLayout->addWidget(new QLabel(label, first), row, 0);
        firstLayout->addWidget(field, row++, 1);
    }

    auto *second = new QGroupBox(QStringLiteral("第二步"), this);
    auto *secondLayout = new QVBoxLayout(second);
    m_rules = new QButtonGroup(this);
    for (int i = 0; i < ruleLines().size(); ++i) {
        const RuleLine &line = ruleLines()[i];
        auto *lineLayout = new QHBoxLayout;
        auto *radio = new QRadioButton(line.caption, second);
        m_rules->addButton(radio, i);
        lineLayout->addWidget(radio);
        for (const RuleLine::Number &n : line.numbers) {
            auto *spin = new QSpinBox(second);
            spin->setRange(n.low, n.high);
            spin->setValue(n.initial);
            // Stored by key so that rule() can find the box without knowing its place in the
            // layout.
            m_numbers.insert(n.key, spin);
            lineLayout->addWidget(spin);
            lineLayout->addWidget(new QLabel(n.after, second));
        }
        lineLayout->addStretch();
        secondLayout->addLayout(lineLayout);
    }

    auto *third = new QGroupBox(QStringLiteral("第三步"), this);
    auto *thirdLayout = new QGridLayout(third);
    const QDate today = ctx.values.today();
    m_start = makeDatePicker(today, third);
    // addMonths() falls back to the last day of a shorter month: from 31 January the end is 28 or
    // 29 February.
    m_end = makeDatePicker(today.addMonths(1), third);
    thirdLayout->addWidget(new QLabel(QStringLiteral("开始日期："), third), 0, 0);
    thirdLayout->addWidget(m_start, 0, 1);
    thirdLayout->addWidget(new QLabel(QStringLiteral("结束日期："), third), 1, 0);
    thirdLayout->addWidget(m_end, 1, 1);

    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(save);
    bar->addWidget(quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(third);
    layout->addLayout(bar);

    arrowsChoose(m_kinds);
    arrowsChoose(m_rules);
    connect(m_kinds, &QButtonGroup::idClicked, this, &TfrmPlan_New::setKind);
    connect(m_rules, &QButtonGroup::idClicked, this, &TfrmPlan_New::setRule);
    connect(save, &QPushButton::clicked, this, &TfrmPlan_New::BitBtn1Click);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // setChecked() does not emit idClicked, so the slots do not run here. setKind(0) is called by
    // hand to set the label and hide the other name boxes; setRule() is not, which leaves the end
    // date a month after today.
    m_kinds->button(0)->setChecked(true);
    m_rules->button(0)->setChecked(true);
    setKind(0);
    // Must follow setKind(), which moves the focus to the name box.
    m_amount->setFocus();
}

const PlanKind &TfrmPlan_New::kind() const
{
    return PlanKind::all()[qMax(0, m_kinds->checkedId())];
}

QComboBox *TfrmPlan_New::nameBox() const
{
    // m_names was filled in the order of PlanKind::all(), so the button id fits both lists.
    return m_names[qMax(0, m_kinds->checkedId())];
}

QSpinBox *TfrmPlan_New::number(const QString &key) const
{
    // Null for a key that no rule line defines.
    return m_numbers.value(key);
}

void TfrmPlan_New::setKind(int index)
{
    // A click has already checked the button; this keeps the group in step when setKind() is
    // called directly.
    m_kinds->button(index)->setChecked(true);
    m_nameLabel->setText(PlanKind::all()[index].nameLabel);
    for (int i = 0; i < m_names.size(); ++i)
        m_names[i]->setVisible(i == index);
    m_names[index]->setFocus();
}

PlanRule TfrmPlan_New::rule() const
{
    // The result is dereferenced unchecked, so the keys used below must be spelled exactly as in
    // ruleLines().
    const auto n = [this](const char *key) { return m_numbers.value(QLatin1String(key))->value(); };
    switch (m_rules->checkedId()) {
    case 1:
        return PlanRule::everyDays(n("days"));
    case 2:
        return PlanRule::monthly(n("day"));
    case 3:
        return PlanRule::yearly(n("yearMonth"), n("yearDay"));
    case 4:
        return PlanRule::everyMonths(n("months"), n("monthsDay"));
    // Covers the first line, id 0, and also -1, when no button is checked.
    default:
        return PlanRule::daily();
    }
}

void TfrmPlan_New::setRule(int index)
{
    m_rules->button(index)->setChecked(true);
    // Replaces the end date, even one chosen by hand. With a start of 2024-01-15 and a rule whose
    // endMonths() is 3, the end becomes 2024-04-15. Changing the start date or a rule's number
    // later does not repeat this; only choosing a rule does.
    m_end->setDate(m_start->date().addMonths(rule().endMonths()));
}

void TfrmPlan_New::BitBtn1Click()
{
    // The plan's names become names when it runs: a quick code is asked about now, while it is typed.
    if (!confirmNewNames(this))
        return;
    const QString format = QStringLiteral("yyyy-MM-dd");
    m_amount->setText(Plans::typedAmount(m_amount->text())); // a bare zero is cleared, as no amount
    // Filled by position, mostly with strings, so two swapped values would still compile; keep the
    // order of PlanInput's fields.
    const PlanInput input{nameBox()->currentText(), m_amount->text(),    m_account->currentText(),
                          m_member->currentText(),  m_remark->text(),    rule(),
                          m_start->date().toString(format), m_end->date().toString(format)};
    // Links the field names used by the checks to the widgets on screen. Built at save time
    // because nameBox() depends on the kind chosen now.
    const QHash<QString, QWidget *> fields = {
        {QStringLiteral("name"), nameBox()},      {QStringLiteral("amount"), m_amount},
        {QStringLiteral("account"), m_account},   {QStringLiteral("member"), m_member},
        {QStringLiteral("remark"), m_remark},     {QStringLiteral("end"), m_end},
    };
    // On failure the dialog stays open with its input, so the user can correct it and save again.
    if (!validated(this, [&] { Plans(m_ctx.dm).save(kind(), input); }, fields))
        return;
    Messages::info(this, QStringLiteral("计划保存成功！"));
    accept();
}

} // namespace orvalo
