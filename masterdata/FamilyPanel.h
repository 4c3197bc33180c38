#pragma once

#include <QGroupBox>

class QDateEdit;
class QLineEdit;

namespace orvalo {

class ListFrame;
class TfrmDM;

// The panel "家庭成员信息" and its new / modify / save / cancel / delete, shared by the
// family window and the family step of the new-book wizard.
class FamilyPanel : public QGroupBox
{
    Q_OBJECT
public:
    FamilyPanel(TfrmDM &dm, QWidget *parent = nullptr);
    // Binds the panel to the frame's current row and its buttons.
    void attach(ListFrame *frame);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *relationEdit() const { return m_relation; }
    QLineEdit *birthdayText() const { return m_birthday; }
    QDateEdit *picker() const { return m_picker; }
    QLineEdit *remarkEdit() const { return m_remark; }

Q_SIGNALS:
    void entering();     // new or modify began
    void backToBrowse(); // saved or cancelled

private:
    void showRow();
    void startNew();
    void startModify();
    void save();
    void cancel();
    void remove();
    void setEditing(bool editing);

    TfrmDM &m_dm;
    ListFrame *m_frame = nullptr;
    QLineEdit *m_name, *m_relation, *m_birthday, *m_remark;
    QDateEdit *m_picker;
};

} // namespace orvalo
