#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvalo {

struct PlanKind;
struct PlanRule;
struct WindowContext;

// "新建计划": a plan's kind, name, account, member, amount and remark, its repetition rule and its
// date range; "保存" writes one plan row per occurrence.
class TfrmPlan_New : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPlan_New(WindowContext &ctx, QWidget *parent = nullptr);

    const PlanKind &kind() const;
    void setKind(int index);      // a kind radio button chosen
    void setRule(int index);      // a rule radio button chosen
    PlanRule rule() const;
    void BitBtn1Click();          // 保存

    QButtonGroup *kinds() const { return m_kinds; }
    QButtonGroup *rules() const { return m_rules; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QComboBox *nameBox() const; // the chosen kind's list
    QComboBox *accountBox() const { return m_account; }
    QComboBox *memberBox() const { return m_member; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QSpinBox *number(const QString &key) const; // "days", "day", "yearMonth", "yearDay", "months", "monthsDay"
    QDateEdit *startDate() const { return m_start; }
    QDateEdit *endDate() const { return m_end; }

private:
    WindowContext &m_ctx;
    QButtonGroup *m_kinds, *m_rules;
    QLabel *m_nameLabel;
    QList<QComboBox *> m_names; // one list per kind, in the kinds' order
    QComboBox *m_account, *m_member;
    QLineEdit *m_amount, *m_remark;
    QHash<QString, QSpinBox *> m_numbers;
    QDateEdit *m_start, *m_end;
};

} // namespace orvalo
